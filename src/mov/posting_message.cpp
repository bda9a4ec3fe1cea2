// SPDX-License-Identifier: GPL-2.0-or-later
// The posting message INDEX_DIR "STIC.MSG": the files received in TIC mode, with their areas and
// descriptions, ready to be posted on the BBS. Each writer opens and closes the file.
#include <algorithm>
#include <vector>

#include "config/config.h"
#include "mov/mov_internal.h"
#include "services/notes.h"
#include "services/own_files.h"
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

}  // namespace

std::string PostingMessagePath() { return Settings().INDEX_DIR + kPostingMessageName; }

// A new message takes the place of the earlier one only once its header is whole.
std::optional<platform::Failure> WritePostingLines(bool anew,
                                                   const std::vector<std::string>& lines) {
  const std::string path = PostingMessagePath();
  if (anew) return PutLinesInPlace(path, lines);
  platform::TextFile file;
  if (std::optional<platform::Failure> failed = platform::OpenForAppending(file, path))
    return failed;
  for (const std::string& line : lines)
    if (std::optional<platform::Failure> failed = platform::WriteLine(file, line)) return failed;
  return platform::Close(file);
}

std::vector<std::string> PostingHeaderLines() {
  std::vector<std::string> lines;
  const std::string& name = Settings().BBS_NAME;
  if (!name.empty())
    lines.push_back(std::string((kMessageWidth - std::min(name.size(), kMessageWidth)) / 2, ' ') +
                    name);
  lines.push_back(std::string(12, ' ') + "The following files were received on " +
                  platform::DateText());
  lines.push_back(std::string(kMessageWidth, '-'));
  return lines;
}

namespace {

// A mailer's rename is announced under the DOS name it arrives as, which the tosser sees.
std::string PostedName(const TicInfo& tic) {
  if (!tic.arrivalName.empty() && platform::IsDosName(tic.arrivalName))
    return UpperCase(tic.arrivalName);
  return tic.dataFile;
}

}  // namespace

std::vector<std::string> PostingEntryLines(const TicInfo& tic) {
  std::string fileLine = "File: " + Printable(PostedName(tic));
  PadToNextZone(fileLine);
  fileLine += std::string(28, ' ') + "Area: " + Printable(tic.area);
  std::vector<std::string> lines = {fileLine};
  for (const std::string& line : tic.description)
    if (!line.empty()) lines.push_back(Printable(line));
  lines.push_back(std::string(kMessageWidth, '.'));
  return lines;
}

std::vector<std::string> PostingTotalLines(long entries) {
  return {"Total number of files" + NumberItem(static_cast<double>(entries)), " "};
}

long PostingEntries(const std::vector<std::string>& message) {
  const std::string header(kMessageWidth, '-');
  const std::string rule(kMessageWidth, '.');
  auto entries = std::find(message.begin(), message.end(), header);
  return entries == message.end() ? 0 : static_cast<long>(std::count(entries, message.end(), rule));
}

bool PostingFinished(const std::vector<std::string>& message) {
  return message.size() >= 2 && message.back() == " " &&
         message[message.size() - 2].starts_with("Total number of files");
}

namespace {

void MustWrite(const std::optional<platform::Failure>& failed) { platform::Must(failed); }

}  // namespace

void BeginPostingMessage() { MustWrite(WritePostingLines(true, PostingHeaderLines())); }

void AppendPostingEntry(const TicInfo& tic) {
  MustWrite(WritePostingLines(false, PostingEntryLines(tic)));
}

void EndPostingMessage(long entries) {
  MustWrite(WritePostingLines(false, PostingTotalLines(entries)));
}

}  // namespace skav
