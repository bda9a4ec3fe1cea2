// ReadTicFile: the lines of a TIC file that SKAV uses. The names in it come from the mail
// network, so they may only name a file of HOLD_DIR itself: a name with a drive or a path makes
// the TIC file unusable, and the system log says so. Today's tickers add the long name (LFILE or
// FULLNAME), the size and CRC-32 of the data file (SIZE, CRC) and a long description (LDESC).
#include <optional>

#include "config/config.h"
#include "mov/mov.h"
#include "services/system_log.h"
#include "services/text.h"

namespace skav {

namespace {

constexpr size_t kShownNameLength = 40;
constexpr size_t kLongestHostName = 255;
constexpr size_t kCrcDigits = 8;
// Ten LDesc lines and every other line fit many times over; a file larger than this is no TIC
// file and is never read, so that memory does not grow with what a sender sends.
constexpr uint64_t kLargestTicFile = 64 * 1024;

// What the lines of one TIC file said, before the data file is looked at.
struct TicLines {
  TicInfo info;
  bool longNamed = false;     // an LFILE or FULLNAME line names the data file
  bool namesFile = false;     // a FILE, LFILE or FULLNAME line was met
  bool unusable = false;      // the reading ended: no data file
  std::string longName;       // the last LFILE or FULLNAME value
  std::optional<std::string> size;  // the last SIZE value
  std::optional<std::string> crc;   // the last CRC value
  std::vector<std::string> longDescription;  // LDESC texts; more than ten could never show
};

// A value as the log may show it: printable characters only, not too many of them.
std::string Shown(std::string_view value) {
  std::string shown;
  for (char c : value.substr(0, kShownNameLength)) shown += c >= ' ' && c <= '~' ? c : '?';
  if (value.size() > kShownNameLength) shown += "...";
  return shown;
}

std::string Stamp() {
  return " " + ShortDate(platform::DateText()) + " " + HourMinute(platform::TimeText());
}

// The TIC file and its data file stay in HOLD_DIR for a later run, for `reason`.
void LogStays(std::string_view ticName, std::string_view reason) {
  WriteSystemLog(Stamp() + " Op=Skip " + std::string(ticName) + " stays in " +
                 ctx.settings.HOLD_DIR + ": " + std::string(reason));
}

// A SIZE or CRC line that cannot be understood: the pair moves without that check.
void LogNotChecked(std::string_view ticName, std::string_view keyword, std::string_view value,
                   std::string_view what) {
  WriteSystemLog(Stamp() + " Op=Check " + std::string(ticName) + ": " + std::string(keyword) +
                 " \"" + Shown(value) + "\" is no " + std::string(what) + ", not checked");
}

// A SIZE or CRC value without the blanks, tabs and CRs around it: a last line without its LF
// keeps its CR, and a tab may follow the value.
std::string TrimValue(std::string_view text) {
  constexpr std::string_view kAround = " \t\r";
  size_t first = text.find_first_not_of(kAround);
  if (first == std::string_view::npos) return std::string();
  return std::string(text.substr(first, text.find_last_not_of(kAround) - first + 1));
}

// The name under which HOLD_DIR lists a data file named by its host name, as the MOV pass hands
// names to TransferFile: its DOS name, an alias for a long name or a case twin (a move through
// the alias keeps the host's own name at the destination). Empty when it has none.
std::string HoldListingName(const std::string& hostName) {
  return platform::DosName(ctx.settings.HOLD_DIR + hostName);
}

// True when the data file has arrived in HOLD_DIR as a regular file. A link, FIFO, socket or
// device of that name never becomes one: the TIC file stays, with a log line that says so (a
// directory of that name counts as no file at all).
bool DataFileArrived(const std::string& name, std::string_view ticName) {
  platform::FileKind kind = platform::GetFileInfo(ctx.settings.HOLD_DIR + name).kind;
  if (kind == platform::FileKind::Regular) return true;
  if (kind == platform::FileKind::Link || kind == platform::FileKind::Other)
    LogStays(ticName, Shown(name) + " is not a regular file");
  return false;
}

// DOS ignores trailing blanks of a name. A FILE line of a TIC file without a long name is tested
// when it is met; with a long name, the long name is the one that must have arrived.
void TakeFileLine(TicLines& tic, std::string_view keyword, std::string_view value,
                  std::string_view ticName) {
  std::string name = TrimTrailingBlanks(value);
  tic.namesFile = true;
  if (!IsPlainFileName(name)) {
    LogStays(ticName, std::string(keyword) + " \"" + Shown(name) + "\" is no DOS file name");
    tic.unusable = true;
    return;
  }
  if (keyword != "FILE") {
    tic.longName = name;
    return;
  }
  if (tic.longNamed) return;
  if (!DataFileArrived(name, ticName)) {
    tic.unusable = true;  // not arrived yet
    return;
  }
  tic.info.dataFile = name;
}

// The text after a keyword and its blank, when the upper-cased line starts with them.
bool Keyword(std::string_view line, std::string_view keyword, std::string_view& rest) {
  if (line.size() <= keyword.size() || line.substr(0, keyword.size()) != keyword ||
      line[keyword.size()] != ' ')
    return false;
  rest = line.substr(keyword.size() + 1);
  return true;
}

// `line` upper-cased, as every line is looked at; a long name keeps the spelling of `original`,
// since it is a host name and may have a case twin in HOLD_DIR.
void TakeTicLine(TicLines& tic, std::string_view line, std::string_view original,
                 std::string_view ticName) {
  std::string_view rest;
  if (Keyword(line, "AREA", rest)) tic.info.area = std::string(rest);
  if (Keyword(line, "FILE", rest)) TakeFileLine(tic, "FILE", rest, ticName);
  for (std::string_view keyword : {"LFILE", "FULLNAME"})
    if (Keyword(line, keyword, rest))
      TakeFileLine(tic, keyword, original.substr(keyword.size() + 1), ticName);
  if (Keyword(line, "DESC", rest)) tic.info.description = BreakDescription(rest);
  if (Keyword(line, "LDESC", rest) && tic.longDescription.size() < kDescriptionLines)
    tic.longDescription.emplace_back(rest);
  if (Keyword(line, "SIZE", rest)) tic.size = TrimValue(rest);
  if (Keyword(line, "CRC", rest)) tic.crc = TrimValue(rest);
}

// Hands each upper-cased line of HOLD_DIR + `ticName` to `take` until it returns false; false
// when the file cannot be opened or read, or is larger than a TIC file can be (then unread, and
// its size in `largeSize` when given).
template <typename Take>
bool ReadTicLines(std::string_view ticName, Take take, uint64_t* largeSize = nullptr) {
  platform::TextFile file;
  if (platform::OpenForReading(file, ctx.settings.HOLD_DIR + std::string(ticName)) != platform::kOk)
    return false;
  uint64_t size = platform::OpenFileInfo(file).size;
  if (size > kLargestTicFile) {
    if (largeSize) *largeSize = size;
    return false;
  }
  std::string line;
  while (platform::ReadLine(file, line))
    if (!take(UpperCase(line), line)) break;
  bool read = file.error == platform::kOk;
  platform::Close(file);
  return read;
}

// A TIC file that names a TIC file as its data would split that one's pair.
bool IsTicFileName(std::string_view dosName) {
  return dosName.size() > 4 && dosName.substr(dosName.size() - 4) == ".TIC";
}

// Whether an LFILE or FULLNAME line names the data file: then FILE lines give only its 8.3 name.
bool HasLongName(std::string_view ticName) {
  bool found = false;
  ReadTicLines(ticName, [&](const std::string& line, const std::string&) {
    std::string_view rest;
    found = Keyword(line, "LFILE", rest) || Keyword(line, "FULLNAME", rest);
    return !found;
  });
  return found;
}

// A decimal number of bytes; false for anything else (a sign, a unit, more than 19 digits).
bool ParseSize(const std::string& text, uint64_t& size) {
  if (text.empty() || text.size() > 19) return false;
  size = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    size = size * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

// Tickers write the CRC in either case, with or without leading zeros.
bool ParseCrc(const std::string& text, uint32_t& crc) {
  if (text.empty() || text.size() > kCrcDigits) return false;
  crc = 0;
  for (char c : text) {
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return false;
    crc = crc << 4 | static_cast<uint32_t>(digit);
  }
  return true;
}

std::string Hex8(uint32_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text(kCrcDigits, '0');
  for (size_t i = kCrcDigits; i-- > 0; value >>= 4) text[i] = kDigits[value & 0xF];
  return text;
}

// The size first (a file still arriving is short, and costs no reading), then the CRC-32. A
// mismatch leaves the pair for a later run, with one log line.
bool DataFileIntact(const TicLines& tic, const std::string& hostName, const std::string& name,
                    std::string_view ticName) {
  const std::string path = ctx.settings.HOLD_DIR + hostName;
  uint64_t size = 0;
  uint32_t crc = 0;
  bool checkSize = tic.size && ParseSize(*tic.size, size);
  bool checkCrc = tic.crc && ParseCrc(*tic.crc, crc);
  if (tic.size && !checkSize) LogNotChecked(ticName, "SIZE", *tic.size, "size in bytes");
  if (tic.crc && !checkCrc) LogNotChecked(ticName, "CRC", *tic.crc, "CRC-32");
  if (checkSize) {
    uint64_t found = platform::GetFileInfo(path).size;
    if (found != size) {
      LogStays(ticName, name + " has size " + std::to_string(found) + ", expected " +
                            std::to_string(size));
      return false;
    }
  }
  if (checkCrc) {
    uint32_t found = 0;
    if (platform::FileErrorCode code = platform::FileCrc32(path, found)) {
      LogStays(ticName, name + " cannot be read: " + platform::ErrorText(code));
      return false;
    }
    if (found != crc) {
      LogStays(ticName, name + " has CRC-32 " + Hex8(found) + ", expected " + Hex8(crc));
      return false;
    }
  }
  return true;
}

// The data file of a TIC file whose lines were all read: the long name when there is one, and
// only when it has arrived whole.
void ChooseDataFile(TicLines& tic, std::string_view ticName) {
  if (!tic.namesFile) {
    LogStays(ticName, "no FILE line");
    tic.unusable = true;
    return;
  }
  const std::string hostName = tic.longNamed ? tic.longName : tic.info.dataFile;
  if (tic.longNamed && !DataFileArrived(hostName, ticName)) {
    tic.unusable = true;  // not arrived yet
    return;
  }
  tic.info.dataFile = HoldListingName(hostName);
  if (tic.info.dataFile.empty()) {
    LogStays(ticName, "\"" + Shown(hostName) + "\" has no DOS name");
    tic.unusable = true;
    return;
  }
  if (IsTicFileName(tic.info.dataFile)) {
    LogStays(ticName, tic.info.dataFile + " is a TIC file");
    tic.unusable = true;
    return;
  }
  if (!DataFileIntact(tic, hostName, tic.info.dataFile, ticName)) tic.unusable = true;
}

}  // namespace

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name.size() > kLongestHostName) return false;
  if (name.front() == ' ' || name.front() == '.') return false;
  if (name.find_first_of("\\/:*?<>|\"") != std::string_view::npos) return false;
  if (name.find("..") != std::string_view::npos) return false;
  for (char c : name)
    if (static_cast<unsigned char>(c) < ' ' || c == '\x7F') return false;
  return true;
}

DescriptionText BreakDescriptions(const std::vector<std::string>& texts) {
  DescriptionText lines;
  size_t i = 0;
  for (std::string_view text : texts) {
    for (; i < kDescriptionLines; ++i) {
      std::string prefix = i == 0 ? "Desc: " : std::string(6, ' ');
      if (text.size() <= kDescriptionWidth) {
        lines[i++] = prefix + std::string(text);
        break;
      }
      // The last blank at or before column 66; without one the line is cut hard at 65.
      size_t blank = text.substr(0, kDescriptionWidth + 1).find_last_of(' ');
      size_t length = blank == std::string_view::npos ? kDescriptionWidth : blank;
      size_t next = blank == std::string_view::npos ? kDescriptionWidth : blank + 1;
      lines[i] = prefix + std::string(text.substr(0, length));
      text.remove_prefix(next);
    }
  }
  return lines;
}

DescriptionText BreakDescription(std::string_view text) {
  return BreakDescriptions({std::string(text)});
}

// Each TIC file starts clean, so that an entry never shows another TIC file's area or
// description. Any failure ends the reading with no data file.
TicInfo ReadTicFile(std::string_view ticName) {
  TicLines tic;
  tic.longNamed = HasLongName(ticName);
  uint64_t largeSize = 0;
  bool read = ReadTicLines(
      ticName,
      [&](const std::string& line, const std::string& original) {
        TakeTicLine(tic, line, original, ticName);
        return !tic.unusable;
      },
      &largeSize);
  // A file larger than a TIC file can be stays unread, with its line.
  if (largeSize > 0)
    LogStays(ticName, std::string(ticName) + " has " + std::to_string(largeSize) +
                          " bytes, more than a TIC file can have (" +
                          std::to_string(kLargestTicFile) + ")");
  if (!read) return TicInfo{};
  if (!tic.unusable) ChooseDataFile(tic, ticName);
  if (!tic.longDescription.empty()) tic.info.description = BreakDescriptions(tic.longDescription);
  if (tic.unusable) tic.info.dataFile.clear();
  return tic.info;
}

}  // namespace skav
