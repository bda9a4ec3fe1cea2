// SPDX-License-Identifier: GPL-2.0-or-later
// The built-in DIR: one directory, optionally narrowed by a DOS wildcard pattern, printed in the
// column layout of the DOS whose VER text is in force. The directory is read once; only the
// entries that match are looked at further.
//
// Deviations from MS-DOS DIR: entries are listed in byte order of their DOS names (after "." and
// ".."), not in directory order; no switches. Host names that are no DOS 8.3 name, and case
// twins after the first in byte order, are listed under their DOS aliases; hidden host files
// (names beginning with ".") are never listed, as DOS's DIR leaves out hidden files.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/host_calls.h"
#include "platform/commands.h"
#include "platform/paths_internal.h"

namespace skav::platform {

namespace {

struct Entry {
  std::string dosName;
  std::string hostName;
  bool directory = false;
  uint64_t size = 0;
  std::time_t modified = 0;
};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string RightAlign(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Two digits of a value of 0-99 (a blank for the tens when `blank` and the value is below 10);
// anything else as printf's %02d (%2d) writes it.
void AppendTwoDigits(std::string& text, int value, bool blank = false) {
  if (value < 0 || value > 99) {
    char wide[16];
    std::snprintf(wide, sizeof wide, blank ? "%2d" : "%02d", value);
    text += wide;
    return;
  }
  text += value < 10 && blank ? ' ' : static_cast<char>('0' + value / 10);
  text += static_cast<char>('0' + value % 10);
}

void AppendDate(std::string& text, const std::tm& t) {
  AppendTwoDigits(text, t.tm_mon + 1);
  text += '-';
  AppendTwoDigits(text, t.tm_mday);
  text += '-';
  AppendTwoDigits(text, t.tm_year % 100);
}

void AppendTwelveHourTime(std::string& text, const std::tm& t) {
  AppendTwoDigits(text, t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12, true);
  text += ':';
  AppendTwoDigits(text, t.tm_min);
  text += t.tm_hour < 12 ? 'a' : 'p';
}

// `field` padded with blanks to `width` on the right (left-aligned) or on the left.
void AppendPadded(std::string& text, std::string_view field, size_t width) {
  text += field;
  if (field.size() < width) text.append(width - field.size(), ' ');
}
void AppendRightAligned(std::string& text, std::string_view field, size_t width) {
  if (field.size() < width) text.append(width - field.size(), ' ');
  text += field;
}

// The name field of DIR: base name from column 1, extension in columns 10-12.
void AppendDirFormName(std::string& text, std::string_view dosName) {
  if (dosName == "." || dosName == "..") return AppendPadded(text, dosName, 12);
  size_t dot = dosName.find('.');
  AppendPadded(text, dosName.substr(0, dot), 9);
  AppendPadded(text, dot == std::string_view::npos ? "" : dosName.substr(dot + 1), 3);
}

void AppendSize(std::string& text, const Entry& e, size_t width, bool grouped) {
  if (e.directory) return AppendPadded(text, " <DIR>", width);
  AppendRightAligned(text, grouped ? GroupedDigits(e.size) : std::to_string(e.size), width);
}

std::string FileLine(const std::string& layout, const Entry& e) {
  std::tm t{};
  localtime_r(&e.modified, &t);
  std::string line;
  line.reserve(48);
  if (layout == "450") {
    AppendPadded(line, e.dosName, 12);
    AppendSize(line, e, 9, false);
    line += "  ";
    AppendDate(line, t);
    line += "  ";
    AppendTwoDigits(line, t.tm_hour);
    line += ':';
    AppendTwoDigits(line, t.tm_min);
    line += ' ';
    return line;
  }
  AppendDirFormName(line, e.dosName);
  if (layout == "M50") {
    AppendSize(line, e, 10, false);
    line += ' ';
  } else if (layout == "M30") {
    AppendSize(line, e, 9, false);
    line += ' ';
  } else {
    AppendSize(line, e, 14, true);
    line += ' ';
  }
  AppendDate(line, t);
  line += layout == "M30" ? "   " : "  ";
  AppendTwelveHourTime(line, t);
  return line;
}

// Splits a DIR target into its directory and its pattern.
void SplitTarget(const std::string& target, std::string& dir, std::string& pattern) {
  dir = target;
  pattern = "*.*";
  if (target.empty()) return;
  if (IsSeparator(target.back()) || (target.size() == 2 && target[1] == ':')) return;
  size_t cut = target.find_last_of("\\/");
  bool wildcard = target.find_first_of("*?", cut == std::string::npos ? 0 : cut) != std::string::npos;
  if (!wildcard) {
    HostPath whole = ResolvePath(target);
    struct stat st;
    // A directory is followed through a link: sysops link their directories.
    if (whole.error == kOk && sys::fstatat(AT_FDCWD, whole.host.c_str(), &st, 0) == 0 &&
        S_ISDIR(st.st_mode))
      return;
  }
  if (cut == std::string::npos && target.size() > 2 && target[1] == ':') cut = 1;
  if (cut == std::string::npos) {
    dir.clear();
    pattern = target;
  } else {
    dir = target.substr(0, cut + 1);
    pattern = target.substr(cut + 1);
  }
}

// "C:\BBS\IN" for the "Directory of" line.
std::string DosDirectoryName(const std::string& dir) {
  std::string text = UpperText(dir);
  for (char& c : text)
    if (c == '/') c = '\\';
  if (text.size() >= 2 && text[1] == ':') {
    if (text.size() == 2) text += '\\';
  } else {
    if (text.empty() || text[0] != '\\') {
      std::string cwd = ".";
      char buffer[4096];
      if (sys::getcwd(buffer, sizeof buffer)) cwd = buffer;
      int drive = CurrentDrive() - 'A';
      const std::string& root = host.settings.driveRoot[drive];
      if (!root.empty() && cwd.compare(0, root.size(), root) == 0) cwd = cwd.substr(root.size());
      for (char& c : cwd)
        if (c == '/') c = '\\';
      if (cwd.empty() || cwd[0] != '\\') cwd = "\\" + cwd;
      text = cwd + (cwd.back() == '\\' || text.empty() ? "" : "\\") + text;
    }
    text = std::string(1, CurrentDrive()) + ":" + text;
  }
  while (text.size() > 3 && text.back() == '\\') text.pop_back();
  return text;
}

char DriveOf(const std::string& dir) {
  if (dir.size() >= 2 && dir[1] == ':') return UpperText(dir.substr(0, 1))[0];
  return CurrentDrive();
}

// Where an entry goes in the listing: "." and ".." first, then byte order of the DOS names. A
// DOS name has at most 12 characters, so its first 16 bytes (zero-padded) decide as two
// numbers; the whole names decide only beyond them.
struct ListingKey {
  int rank = 2;
  uint64_t high = 0;
  uint64_t low = 0;
  size_t index = 0;
};

uint64_t BigEndianBytes(std::string_view text, size_t from) {
  uint64_t value = 0;
  for (size_t i = from; i < from + 8; ++i)
    value = value << 8 | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
  return value;
}

// The places of `found` in listing order (the entries stay where they are: moving a hundred
// thousand of them costs more than sorting their keys).
std::vector<uint32_t> ListingOrder(const std::vector<Entry>& found) {
  std::vector<ListingKey> keys(found.size());
  for (size_t i = 0; i < found.size(); ++i) {
    const std::string& name = found[i].dosName;
    keys[i] = {name == "." ? 0 : name == ".." ? 1 : 2, BigEndianBytes(name, 0),
               BigEndianBytes(name, 8), i};
  }
  std::sort(keys.begin(), keys.end(), [&](const ListingKey& a, const ListingKey& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    return found[a.index].dosName < found[b.index].dosName;
  });
  std::vector<uint32_t> order;
  order.reserve(keys.size());
  for (const ListingKey& key : keys) order.push_back(static_cast<uint32_t>(key.index));
  return order;
}

// Reads the directory once: the entries whose DOS names match, with their facts. Only
// directories and regular files are listed; a link is never followed.
std::vector<Entry> MatchingEntries(const std::string& hostDir, const std::string& pattern) {
  std::vector<Entry> found;
  std::vector<DosEntry> names;
  if (!ReadDosEntries(hostDir, CompilePattern(pattern), names)) return found;
  int fd = sys::openat(AT_FDCWD, hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);  // a directory
  if (fd < 0) return found;
  found.reserve(names.size());
  for (DosEntry& name : names) {
    struct stat st;
    if (sys::fstatat(fd, name.hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    Entry e{std::move(name.dosName), std::move(name.hostName)};
    e.directory = S_ISDIR(st.st_mode);
    if (!e.directory && !S_ISREG(st.st_mode)) continue;
    e.size = static_cast<uint64_t>(st.st_size);
    e.modified = st.st_mtime;
    found.push_back(std::move(e));
  }
  sys::close(fd);
  return found;
}

uint64_t BytesFree(const std::string& hostDir) {
  // The directory DIR listed, a linked one followed on purpose (its file system's free space is
  // the one to show); O_DIRECTORY opens nothing but a directory, so never a FIFO or a device.
  int fd = sys::open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct statfs fs;
  bool known = sys::fstatfs(fd, &fs) == 0;
  sys::close(fd);
  return known ? static_cast<uint64_t>(fs.f_bavail) * static_cast<uint64_t>(fs.f_frsize) : 0;
}

std::string SerialNumber(char drive) {
  unsigned hash = 2166136261u;
  for (char c : host.settings.driveRoot[drive - 'A'] + std::string(1, drive))
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  char text[64];
  std::snprintf(text, sizeof text, "%04X-%04X", (hash >> 16) & 0xFFFF, hash & 0xFFFF);
  return text;
}

}  // namespace

std::vector<std::string> DosNamesMatching(std::string_view dosDirectory, std::string_view pattern) {
  std::vector<std::string> names;
  HostPath p =
      dosDirectory.empty() ? HostPath{".", kOk, false, false, {}} : ResolvePath(dosDirectory);
  if (p.error != kOk) return names;
  for (Entry& e : MatchingEntries(p.host, std::string(pattern)))
    if (!e.directory) names.push_back(std::move(e.dosName));
  return names;
}

void DirCommand(const std::vector<std::string>& args, CommandOutput& out) {
  std::string target = args.empty() ? std::string() : args[0];
  std::string dir, pattern;
  SplitTarget(target, dir, pattern);
  char drive = DriveOf(dir);
  Emit(out, "");
  Emit(out, std::string(" Volume in drive ") + drive + " has no label");
  Emit(out, " Volume Serial Number is " + SerialNumber(drive));
  Emit(out, " Directory of " + DosDirectoryName(dir));
  Emit(out, "");
  HostPath p = dir.empty() ? HostPath{".", kOk, false, false, {}} : ResolvePath(dir);
  std::vector<Entry> entries;
  if (p.error == kOk) entries = MatchingEntries(p.host, pattern);
  if (entries.empty()) {
    Emit(out, "File not found");
    return;
  }
  std::string layout = DirPrintLayout();
  uint64_t files = 0, bytes = 0;
  for (uint32_t place : ListingOrder(entries)) {
    const Entry& e = entries[place];
    Emit(out, FileLine(layout, e));
    if (!e.directory) {
      ++files;
      bytes += e.size;
    }
  }
  char count[32];
  std::snprintf(count, sizeof count, "%9llu", static_cast<unsigned long long>(files));
  Emit(out, std::string(count) + " file(s)" + RightAlign(GroupedDigits(bytes), 14) + " bytes");
  Emit(out, RightAlign(GroupedDigits(BytesFree(p.host)), 27) + " bytes free");
}

namespace {

// A regular file or directory, by the type readdir gives (a stat only where it gives none). An
// entry gone meanwhile counts as one: there is nothing left to name.
bool FileOrDirectory(const std::string& hostDir, const TypedEntry& entry) {
  if (entry.type == DT_REG || entry.type == DT_DIR) return true;
  if (entry.type != DT_UNKNOWN) return false;
  struct stat st;
  if (sys::fstatat(AT_FDCWD, (hostDir + "/" + entry.name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return true;
  return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode);
}

// The names of `hostDir` that have no DOS name, as a fresh reading of the directory gives them.
std::vector<std::string> NamesWithoutDosName(const std::string& hostDir) {
  std::vector<DosEntry> named;
  std::vector<std::string> unnamed;
  if (!ReadDosEntries(hostDir, CompilePattern("*.*"), named, &unnamed)) return {};
  std::erase_if(unnamed, [](const std::string& name) { return IsHiddenHostName(name); });
  return unnamed;
}

}  // namespace

// The directory's entries with the types it gives (no second reading after a DIR of it); only
// the rare name that seems to have no DOS name costs a fresh reading of the names, which settles
// it.
std::vector<UnlistedName> UnlistedNames(std::string_view dosDirectory) {
  std::vector<UnlistedName> unlisted;
  HostPath p = ResolvePath(dosDirectory);
  if (p.error != kOk) return unlisted;
  std::vector<TypedEntry> entries;
  if (!ReadTypedEntries(p.host, entries)) return unlisted;
  bool nameless = false;
  for (const TypedEntry& e : entries) {
    std::string_view name = e.name;
    if (name == "." || name == "..") continue;
    if (IsHiddenHostName(name)) {
      unlisted.push_back({std::string(name), UnlistedReason::Hidden});
      continue;
    }
    if (!e.ownDosName && DosNameIn(p.host, std::string(name)).empty()) {
      nameless = true;
      continue;
    }
    if (!FileOrDirectory(p.host, e))
      unlisted.push_back({std::string(name), UnlistedReason::NotRegular});
  }
  if (nameless)
    for (std::string& name : NamesWithoutDosName(p.host))
      unlisted.push_back({std::move(name), UnlistedReason::NoDosName});
  std::sort(unlisted.begin(), unlisted.end(),
            [](const UnlistedName& a, const UnlistedName& b) { return a.hostName < b.hostName; });
  return unlisted;
}

std::string UnlistedReasonText(UnlistedReason reason) {
  switch (reason) {
    case UnlistedReason::Hidden:
      return "a hidden host file";
    case UnlistedReason::NoDosName:
      return "no DOS name can be formed";
    case UnlistedReason::NotRegular:
      return "not a regular file";
  }
  return {};
}

}  // namespace skav::platform
