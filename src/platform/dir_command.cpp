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
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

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

std::string Pad(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string RightAlign(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// The name field of DIR: base name from column 1, extension in columns 10-12.
std::string DirFormName(const std::string& dosName) {
  if (dosName == "." || dosName == "..") return Pad(dosName, 12);
  size_t dot = dosName.find('.');
  std::string base = dosName.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : dosName.substr(dot + 1);
  return Pad(base, 9) + Pad(ext, 3);
}

std::string DateOf(const std::tm& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", t.tm_mon + 1, t.tm_mday, t.tm_year % 100);
  return text;
}

std::string TwelveHourTime(const std::tm& t) {
  int hour = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
  char text[64];
  std::snprintf(text, sizeof text, "%2d:%02d%c", hour, t.tm_min, t.tm_hour < 12 ? 'a' : 'p');
  return text;
}

std::string FileLine(const std::string& layout, const Entry& e) {
  std::tm t{};
  localtime_r(&e.modified, &t);
  std::string date = DateOf(t);
  if (layout == "450") {
    char time[32];
    std::snprintf(time, sizeof time, "%02d:%02d", t.tm_hour, t.tm_min);
    std::string size = e.directory ? Pad(" <DIR>", 9) : RightAlign(std::to_string(e.size), 9);
    return Pad(e.dosName, 12) + size + "  " + date + "  " + time + " ";
  }
  std::string name = DirFormName(e.dosName);
  if (layout == "M50") {
    std::string size = e.directory ? Pad(" <DIR>", 10) : RightAlign(std::to_string(e.size), 10);
    return name + size + " " + date + "  " + TwelveHourTime(t);
  }
  if (layout == "M30") {
    std::string size = e.directory ? Pad(" <DIR>", 9) : RightAlign(std::to_string(e.size), 9);
    return name + size + " " + date + "   " + TwelveHourTime(t);
  }
  std::string size = e.directory ? Pad(" <DIR>", 14) : RightAlign(GroupedDigits(e.size), 14);
  return name + size + " " + date + "  " + TwelveHourTime(t);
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
    if (whole.error == kOk && stat(whole.host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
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
      if (getcwd(buffer, sizeof buffer)) cwd = buffer;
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

// Reads the directory once: the entries whose DOS names match, with their facts. Only
// directories and regular files are listed; a link is never followed.
std::vector<Entry> MatchingEntries(const std::string& hostDir, const std::string& pattern) {
  std::vector<Entry> found;
  std::vector<DosEntry> names;
  if (!ReadDosEntries(hostDir, CompilePattern(pattern), names)) return found;
  int fd = open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return found;
  for (DosEntry& name : names) {
    struct stat st;
    if (fstatat(fd, name.hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    Entry e{std::move(name.dosName), std::move(name.hostName)};
    e.directory = S_ISDIR(st.st_mode);
    if (!e.directory && !S_ISREG(st.st_mode)) continue;
    e.size = static_cast<uint64_t>(st.st_size);
    e.modified = st.st_mtime;
    found.push_back(std::move(e));
  }
  close(fd);
  auto rank = [](const Entry& e) { return e.dosName == "." ? 0 : e.dosName == ".." ? 1 : 2; };
  std::sort(found.begin(), found.end(), [&](const Entry& a, const Entry& b) {
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    return a.dosName < b.dosName;
  });
  return found;
}

uint64_t BytesFree(const std::string& hostDir) {
  struct statvfs vfs;
  if (statvfs(hostDir.c_str(), &vfs) != 0) return 0;
  return static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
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
  for (const Entry& e : entries) {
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
bool FileOrDirectory(int dirFd, const struct dirent& entry) {
  if (entry.d_type == DT_REG || entry.d_type == DT_DIR) return true;
  if (entry.d_type != DT_UNKNOWN) return false;
  struct stat st;
  if (fstatat(dirFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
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

// One reading of the directory with the types it gives; only the rare name that seems to have
// no DOS name costs a fresh reading of the names, which settles it.
std::vector<UnlistedName> UnlistedNames(std::string_view dosDirectory) {
  std::vector<UnlistedName> unlisted;
  HostPath p = ResolvePath(dosDirectory);
  if (p.error != kOk) return unlisted;
  DIR* d = opendir(p.host.c_str());
  if (!d) return unlisted;
  bool nameless = false;
  while (const struct dirent* e = readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    if (IsHiddenHostName(name)) {
      unlisted.push_back({std::string(name), UnlistedReason::Hidden});
      continue;
    }
    bool ownDosName = IsDosName(name) && std::none_of(name.begin(), name.end(), [](char c) {
                        return c >= 'a' && c <= 'z';
                      });
    if (!ownDosName && DosNameIn(p.host, std::string(name)).empty()) {
      nameless = true;
      continue;
    }
    if (!FileOrDirectory(dirfd(d), *e))
      unlisted.push_back({std::string(name), UnlistedReason::NotRegular});
  }
  closedir(d);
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
