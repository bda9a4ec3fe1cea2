// The posting message INDEX_DIR "STIC.MSG": the files received in TIC mode, with their areas and
// descriptions, ready to be posted on the BBS. Each writer opens and closes the file.
#include <vector>

#include "config/config.h"
#include "mov/mov.h"
#include "services/text.h"

namespace skav {

namespace {

constexpr size_t kMessageWidth = 70;

// The BBS shows the message to its callers: a control character from the network (an escape
// sequence, a bell) is shown as "?". Bytes from 128 up are code page 437 text and stay.
std::string Printable(std::string_view text) {
  std::string shown(text);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < ' ' || c == '\x7F') c = '?';
  return shown;
}

void WritePostingLines(bool anew, const std::vector<std::string>& lines) {
  const std::string path = ctx.settings.INDEX_DIR + "STIC.MSG";
  platform::TextFile file;
  platform::Must(
      anew ? platform::OpenForWriting(file, path) : platform::OpenForAppending(file, path),
      "opening", path);
  for (const std::string& line : lines)
    platform::Must(platform::WriteLine(file, line), "writing", path);
  platform::Must(platform::Close(file), "closing", path);
}

}  // namespace

void BeginPostingMessage() {
  std::vector<std::string> lines;
  const std::string& name = ctx.settings.BBS_NAME;
  if (!name.empty())
    lines.push_back(std::string((kMessageWidth - std::min(name.size(), kMessageWidth)) / 2, ' ') +
                    name);
  lines.push_back(std::string(12, ' ') + "The following files were received on " +
                  platform::DateText());
  lines.push_back(std::string(kMessageWidth, '-'));
  WritePostingLines(true, lines);
}

void AppendPostingEntry(const TicInfo& tic) {
  std::string fileLine = "File: " + Printable(tic.dataFile);
  PadToNextZone(fileLine);
  fileLine += std::string(28, ' ') + "Area: " + Printable(tic.area);
  std::vector<std::string> lines = {fileLine};
  for (const std::string& line : tic.description)
    if (!line.empty()) lines.push_back(Printable(line));
  lines.push_back(std::string(kMessageWidth, '.'));
  WritePostingLines(false, lines);
}

void EndPostingMessage(long entries) {
  WritePostingLines(false,
                    {"Total number of files" + NumberItem(static_cast<double>(entries)), " "});
}

}  // namespace skav
