// ReadTicFile: the AREA, FILE and DESC lines of a TIC file. The FILE line comes from the mail
// network, so it may only name a file of HOLD_DIR itself: a name with a drive or a path, or no
// valid DOS name at all, makes the TIC file unusable, and the system log says so.
#include "config/config.h"
#include "mov/mov.h"
#include "services/system_log.h"
#include "services/text.h"

namespace skav {

TicInfo ticInfo;

namespace {

constexpr size_t kShownNameLength = 40;

// A FILE value as the log may show it: printable characters only, not too many of them.
std::string Shown(std::string_view value) {
  std::string shown;
  for (char c : value.substr(0, kShownNameLength)) shown += c >= ' ' && c <= '~' ? c : '?';
  if (value.size() > kShownNameLength) shown += "...";
  return shown;
}

void LogUnusableTicFile(std::string_view ticName, std::string_view value) {
  WriteSystemLog(" " + ShortDate(platform::DateText()) + " " + HourMinute(platform::TimeText()) +
                 " Op=Skip " + std::string(ticName) + " stays in " + ctx.settings.HOLD_DIR +
                 ": FILE \"" + Shown(value) + "\" is no DOS file name");
}

// DOS ignores trailing blanks of a name. False ends the reading: the TIC file is not usable.
bool TakeDataFile(std::string_view value, std::string_view ticName) {
  std::string name = TrimTrailingBlanks(value);
  if (!IsPlainFileName(name)) {
    LogUnusableTicFile(ticName, name);
    return false;
  }
  if (!platform::FileExists(ctx.settings.HOLD_DIR + name)) return false;  // not arrived yet
  ticInfo.dataFile = name;
  return true;
}

// One upper-cased line; false when it makes the TIC file unusable.
bool TakeTicLine(std::string_view line, std::string_view ticName) {
  std::string_view keyword = line.substr(0, 5);
  std::string_view rest = line.size() > 5 ? line.substr(5) : std::string_view();
  if (keyword == "AREA ") ticInfo.area = std::string(rest);
  if (keyword == "FILE ") return TakeDataFile(rest, ticName);
  if (keyword == "DESC ") BreakDescription(rest);
  return true;
}

}  // namespace

bool IsPlainFileName(std::string_view name) {
  if (name.find_first_of("\\/:") != std::string_view::npos) return false;
  if (name.find("..") != std::string_view::npos) return false;
  return platform::IsDosName(name);
}

void BreakDescription(std::string_view text) {
  for (std::string& line : ticInfo.description) line.clear();
  for (int i = 0; i < kDescriptionLines; ++i) {
    std::string prefix = i == 0 ? "Desc: " : std::string(6, ' ');
    if (text.size() <= kDescriptionWidth) {
      ticInfo.description[i] = prefix + std::string(text);
      return;
    }
    // The last blank at or before column 66; without one the line is cut hard at 65.
    size_t blank = text.substr(0, kDescriptionWidth + 1).find_last_of(' ');
    size_t length = blank == std::string_view::npos ? kDescriptionWidth : blank;
    size_t next = blank == std::string_view::npos ? kDescriptionWidth : blank + 1;
    ticInfo.description[i] = prefix + std::string(text.substr(0, length));
    text.remove_prefix(next);
  }
}

// Each TIC file starts clean, so that an entry never shows another TIC file's area or
// description. Any failure ends the reading with no data file.
void ReadTicFile(std::string_view ticName) {
  ticInfo = TicInfo{};
  platform::TextFile file;
  if (platform::OpenForReading(file, ctx.settings.HOLD_DIR + std::string(ticName)) != platform::kOk)
    return;
  std::string line;
  while (platform::ReadLine(file, line)) {
    if (!TakeTicLine(UpperCase(line), ticName)) {
      ticInfo.dataFile.clear();
      return;
    }
  }
  if (file.error != platform::kOk) ticInfo.dataFile.clear();
  platform::Close(file);
}

}  // namespace skav
