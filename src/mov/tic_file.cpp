// SPDX-License-Identifier: GPL-2.0-or-later
// ReadTicFile: the lines of a TIC file that SKAV uses. The names in it come from the mail
// network, so they may only name a file of HOLD_DIR itself: a name with a drive or a path makes
// the TIC file unusable, and the system log says so. Today's tickers add the long name (LFILE or
// FULLNAME), the size and CRC-32 of the data file (SIZE, CRC) and a long description (LDESC).
#include <algorithm>
#include <optional>

#include "config/config.h"
#include "mov/mov_internal.h"
#include "services/host_names.h"
#include "services/system_log.h"
#include "services/text.h"
#include "services/tic_values.h"

namespace skav {

namespace {

constexpr size_t kShownNameLength = 40;
constexpr size_t kLongestHostName = 255;
// Ten LDesc lines and every other line fit many times over; a file larger than this is no TIC
// file and is never read, so that memory does not grow with what a sender sends.
constexpr uint64_t kLargestTicFile = 64 * 1024;

// What the lines of one TIC file said, before the data file is looked at.
struct TicLines {
  TicInfo info;
  bool longNamed = false;     // an LFILE or FULLNAME line names the data file
  bool namesFile = false;     // a FILE, LFILE or FULLNAME line was met
  bool unusable = false;      // the reading ended: no data file
  bool dataMissing = false;   // the FILE line's data file is not in HOLD_DIR
  platform::FileInfo dataSeen;  // the data file as the look at its arrival found it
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

// The TIC file and its data file stay in HOLD_DIR for a later run, for `reason`: the MOV loop
// says so, once the search for a renamed data file has had its say. Staying is a verdict on the
// pair, not a failure: nothing was tried and refused, so it is a reason text and no Failure (a
// read that fails is one of its reasons, with the error text in it).
void LogStays(TicLines& tic, std::string_view reason) { tic.info.stayReason = reason; }

// A SIZE or CRC line that cannot be understood: the pair moves without that check.
void LogNotChecked(std::string_view ticName, std::string_view keyword, std::string_view value,
                   std::string_view what) {
  WriteOpLine("Check", std::string(ticName) + ": " + std::string(keyword) + " \"" + Shown(value) +
                           "\" is no " + std::string(what) + ", not checked");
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
  return platform::DosName(Settings().HOLD_DIR + hostName);
}

// True when the data file has arrived in HOLD_DIR as a regular file. A link, FIFO, socket or
// device of that name never becomes one: the TIC file stays, with a line that says so (a
// directory of that name counts as no file at all). `missing` tells the two apart.
bool DataFileArrived(TicLines& tic, const std::string& name, bool& missing) {
  tic.dataSeen = platform::GetFileInfo(Settings().HOLD_DIR + name);
  platform::FileKind kind = tic.dataSeen.kind;
  missing = false;
  if (kind == platform::FileKind::Regular) return true;
  if (kind == platform::FileKind::Link || kind == platform::FileKind::Other) {
    LogStays(tic, Shown(name) + " is not a regular file");
    return false;
  }
  missing = true;
  return false;
}

// DOS ignores trailing blanks of a name. A FILE line of a TIC file without a long name is tested
// when it is met; with a long name, the long name is the one that must have arrived.
void TakeFileLine(TicLines& tic, std::string_view keyword, std::string_view value) {
  std::string name = TrimTrailingBlanks(value);
  tic.namesFile = true;
  if (!IsPlainFileName(name)) {
    LogStays(tic, std::string(keyword) + " \"" + Shown(name) + "\" is no DOS file name");
    tic.unusable = true;
    return;
  }
  if (keyword != "FILE") {
    tic.longName = name;
    return;
  }
  if (tic.longNamed || tic.dataMissing) return;
  tic.info.dataFile = name;
  // A missing one may have arrived under a mailer's rename: the rest of the lines tell.
  if (!DataFileArrived(tic, name, tic.dataMissing) && !tic.dataMissing) tic.unusable = true;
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
void TakeTicLine(TicLines& tic, std::string_view line, std::string_view original) {
  std::string_view rest;
  if (Keyword(line, "AREA", rest)) tic.info.area = std::string(rest);
  if (Keyword(line, "FILE", rest)) TakeFileLine(tic, "FILE", rest);
  for (std::string_view keyword : {"LFILE", "FULLNAME"})
    if (Keyword(line, keyword, rest))
      TakeFileLine(tic, keyword, original.substr(keyword.size() + 1));
  if (Keyword(line, "DESC", rest)) tic.info.description = BreakDescription(rest);
  if (Keyword(line, "LDESC", rest) && tic.longDescription.size() < kDescriptionLines)
    tic.longDescription.emplace_back(rest);
  if (Keyword(line, "SIZE", rest)) tic.size = TrimValue(rest);
  if (Keyword(line, "CRC", rest)) tic.crc = TrimValue(rest);
}

// A line of a TIC file: upper-cased, as every line is looked at, and as written (a long name
// keeps its spelling).
struct TicLine {
  std::string upper;
  std::string original;
};

// The lines of HOLD_DIR + `ticName`, read once; false when it cannot be opened or read, or is
// larger than a TIC file can be (then unread, and its size in `largeSize`).
bool ReadTicLines(std::string_view ticName, std::vector<TicLine>& lines, uint64_t& largeSize) {
  platform::TextFile file;
  if (platform::OpenForReading(file, Settings().HOLD_DIR + std::string(ticName))) return false;
  uint64_t size = platform::OpenFileInfo(file).size;
  if (size > kLargestTicFile) {
    largeSize = size;
    return false;
  }
  std::string line;
  while (platform::ReadLine(file, line)) lines.push_back({UpperCase(line), line});
  bool read = file.error == platform::kOk;
  platform::Close(file);
  return read;
}

// A TIC file that names a TIC file as its data would split that one's pair.
bool IsTicFileName(std::string_view dosName) {
  return dosName.size() > 4 && dosName.substr(dosName.size() - 4) == ".TIC";
}

// Whether an LFILE or FULLNAME line names the data file: then FILE lines give only its 8.3 name.
bool HasLongName(const std::vector<TicLine>& lines) {
  std::string_view rest;
  return std::any_of(lines.begin(), lines.end(), [&](const TicLine& line) {
    return Keyword(line.upper, "LFILE", rest) || Keyword(line.upper, "FULLNAME", rest);
  });
}

// The size first (a file still arriving is short, and costs no reading), then the CRC-32. A
// mismatch leaves the pair for a later run, with one log line.
bool DataFileIntact(TicLines& tic, const std::string& hostName, const std::string& name,
                    std::string_view ticName) {
  const std::string path = Settings().HOLD_DIR + hostName;
  uint64_t size = 0;
  uint32_t crc = 0;
  bool checkSize = tic.size && ParseTicSize(*tic.size, size);
  bool checkCrc = tic.crc && ParseTicCrc(*tic.crc, crc);
  if (tic.size && !checkSize) LogNotChecked(ticName, "SIZE", *tic.size, "size in bytes");
  if (tic.crc && !checkCrc) LogNotChecked(ticName, "CRC", *tic.crc, "CRC-32");
  if (checkSize) {
    uint64_t found = tic.dataSeen.size;  // the look at its arrival, just taken
    if (found != size) {
      LogStays(tic, name + " has size " + std::to_string(found) + ", expected " +
                            std::to_string(size));
      return false;
    }
  }
  if (checkCrc) {
    uint32_t found = 0;
    if (std::optional<platform::Failure> failed = platform::FileCrc32(path, found)) {
      LogStays(tic, name + " cannot be read: " + platform::ErrorText(failed->code));
      return false;
    }
    if (found != crc) {
      LogStays(tic, name + " has CRC-32 " + CrcText(found) + ", expected " + CrcText(crc));
      return false;
    }
  }
  return true;
}

// The names a mailer gives a file whose name is taken in its inbound, as binkd does: a number
// after the name ("NODELIST.A45.1", rename-style postfix) or digits over the extension's end
// ("NODELIST.A40", rename-style extension).
std::vector<std::string> MailerRenames(const std::string& name) {
  constexpr int kMostPostfixes = 20;
  std::vector<std::string> names;
  for (int n = 1; n <= kMostPostfixes; ++n) names.push_back(name + "." + std::to_string(n));
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot + 1 == name.size()) return names;
  std::string extension = name.substr(dot + 1);
  for (size_t digits = 1; digits <= std::min<size_t>(2, extension.size()); ++digits)
    for (int n = digits == 1 ? 0 : 10; n < (digits == 1 ? 10 : 100); ++n) {
      std::string renamed = name.substr(0, name.size() - digits) + std::to_string(n);
      // Two digits over "A45" give A40 to A49 again, and A45 itself.
      if (UpperCase(renamed) != UpperCase(name) &&
          std::find(names.begin(), names.end(), renamed) == names.end())
        names.push_back(renamed);
    }
  return names;
}

// A renamed file that fits the SIZE and CRC lines, with its time for picking the oldest.
struct RenamedFit {
  std::string hostName;  // as the host spells it
  std::time_t modified = 0;
};

std::vector<RenamedFit> RenamedFits(const std::string& hostName, std::optional<uint64_t> size,
                                    uint32_t crc) {
  std::vector<RenamedFit> fits;
  for (const std::string& renamed : MailerRenames(hostName)) {
    const std::string path = Settings().HOLD_DIR + renamed;
    platform::FileInfo info = platform::GetFileInfo(path);
    if (info.kind != platform::FileKind::Regular || (size && info.size != *size)) continue;
    uint32_t found = 0;
    if (platform::FileCrc32(path, found) || found != crc) continue;
    std::string spelt = platform::HostNameReached(path);  // as the host spells it
    fits.push_back({spelt.empty() ? renamed : spelt, info.modified});
  }
  std::stable_sort(fits.begin(), fits.end(), [](const RenamedFit& a, const RenamedFit& b) {
    return a.modified < b.modified;
  });
  return fits;
}

// The name a renamed data file arrives under: the TIC file's, in the sender's own spelling when
// the rename kept it (binkd's postfix only adds a number).
std::string ArrivalName(const std::string& named, const std::string& renamed) {
  if (renamed.size() > named.size() && renamed[named.size()] == '.' &&
      UpperCase(renamed.substr(0, named.size())) == UpperCase(named))
    return renamed.substr(0, named.size());
  return named;
}

// The data file named by the TIC file is missing or not the one it describes: a renamed file of
// HOLD_DIR whose size and CRC-32 fit is the one (the oldest, when several fit; the others are
// named). Without a CRC line a name proves nothing, and nothing is searched.
bool TakeRenamedDataFile(TicLines& tic, const std::string& hostName, std::string_view ticName) {
  uint32_t crc = 0;
  uint64_t size = 0;
  if (!tic.crc || !ParseTicCrc(*tic.crc, crc)) return false;
  std::optional<uint64_t> bySize;
  if (tic.size && ParseTicSize(*tic.size, size)) bySize = size;
  std::vector<RenamedFit> fits = RenamedFits(hostName, bySize, crc);
  if (fits.empty()) return false;
  std::string taken = HoldListingName(fits[0].hostName);
  if (taken.empty()) return false;
  bool aliased = UpperCase(taken) != UpperCase(fits[0].hostName);
  std::string line = OpLine("Pair", std::string(ticName) + ": " + Shown(hostName) + " found as " +
                                        taken + (aliased ? AliasNote(fits[0].hostName) : ""));
  for (size_t i = 1; i < fits.size(); ++i)
    line += (i == 1 ? "; also fitting, left in " + Settings().HOLD_DIR + ": " : ", ") +
            HoldListingName(fits[i].hostName);
  WriteSystemLog(line);
  tic.info.dataFile = taken;
  tic.info.arrivalName = ArrivalName(hostName, fits[0].hostName);
  tic.info.dataMissing = false;
  tic.info.stayReason.clear();
  return true;
}

// The data file of a TIC file whose lines were all read: the long name when there is one, and
// only when it has arrived whole.
void ChooseDataFile(TicLines& tic, std::string_view ticName) {
  if (!tic.namesFile) {
    LogStays(tic, "no FILE line");
    tic.unusable = true;
    return;
  }
  const std::string hostName = tic.longNamed ? tic.longName : tic.info.dataFile;
  tic.info.waitsFor = hostName;
  if (tic.longNamed && !DataFileArrived(tic, hostName, tic.dataMissing) && !tic.dataMissing) {
    tic.unusable = true;
    return;
  }
  if (tic.dataMissing) {
    LogStays(tic, Shown(hostName) + " has not arrived");
  } else {
    tic.info.dataFile = HoldListingName(hostName);
    if (tic.info.dataFile.empty()) {
      LogStays(tic, "\"" + Shown(hostName) + "\" has no DOS name");
      tic.unusable = true;
      return;
    }
    if (IsTicFileName(tic.info.dataFile)) {
      LogStays(tic, tic.info.dataFile + " is a TIC file");
      tic.unusable = true;
      return;
    }
    if (DataFileIntact(tic, hostName, tic.info.dataFile, ticName)) return;
  }
  tic.info.dataMissing = tic.dataMissing;
  if (!TakeRenamedDataFile(tic, hostName, ticName)) tic.unusable = true;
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
  std::vector<TicLine> lines;
  uint64_t largeSize = 0;
  bool read = ReadTicLines(ticName, lines, largeSize);
  tic.longNamed = HasLongName(lines);
  for (const TicLine& line : lines) {
    if (tic.unusable) break;
    TakeTicLine(tic, line.upper, line.original);
  }
  // A file larger than a TIC file can be stays unread, with its line.
  if (largeSize > 0)
    LogStays(tic, std::string(ticName) + " has " + std::to_string(largeSize) +
                          " bytes, more than a TIC file can have (" +
                          std::to_string(kLargestTicFile) + ")");
  if (!read) {
    if (largeSize == 0) LogStays(tic, "it cannot be read");
    TicInfo unread;
    unread.stayReason = tic.info.stayReason;
    return unread;
  }
  if (!tic.unusable) ChooseDataFile(tic, ticName);
  if (!tic.longDescription.empty()) tic.info.description = BreakDescriptions(tic.longDescription);
  if (tic.unusable) tic.info.dataFile.clear();
  return tic.info;
}

}  // namespace skav
