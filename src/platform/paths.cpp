// SPDX-License-Identifier: GPL-2.0-or-later
// DOS paths on the host: drive letters mapped by SKAV_DRIVE_x, \ and / as separators, the
// current drive, and a case-insensitive lookup of every component.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/host_calls.h"
#include "platform/commands.h"
#include "platform/paths_internal.h"
#include "platform/state.h"
#include "platform/platform.h"

namespace skav::platform {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::vector<std::string> SplitComponents(std::string_view path) { return SplitOn(path, "\\/"); }

std::string Canonical(const std::string& path) {
  char resolved[PATH_MAX];
  if (sys::realpath(path.c_str(), resolved)) return resolved;
  return path;
}

std::string WorkingDirectory() {
  char cwd[PATH_MAX];
  if (sys::getcwd(cwd, sizeof cwd)) return cwd;
  return ".";
}

bool Holds(const std::string& root, const std::string& dir) {
  if (root == "/") return true;
  return dir == root || (dir.size() > root.size() && dir.compare(0, root.size(), root) == 0 &&
                         dir[root.size()] == '/');
}

// The mapped drive whose root holds the working directory, the longest root winning; -1 if none.
int CurrentDriveIndex() {
  std::string cwd = WorkingDirectory();
  int best = -1;
  size_t bestLength = 0;
  for (int i = 0; i < 26; ++i) {
    const std::string& root = host.settings.driveRoot[i];
    if (root.empty()) continue;
    std::string canonical = Canonical(root);
    if (Holds(canonical, cwd) && (best < 0 || canonical.size() > bestLength)) {
      best = i;
      bestLength = canonical.size();
    }
  }
  return best;
}

std::string DriveRoot(int index) {
  const std::string& root = host.settings.driveRoot[index];
  return root.empty() ? std::string("/") : root;
}

std::string Join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (dir.back() == '/') return dir + std::string(name);
  return dir + "/" + std::string(name);
}

}  // namespace

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  return true;
}

namespace {

// DOS directory parts already resolved in this run: host directory by drive base and
// components; and the same by the very text of a path's directory part ("C:\\BBS\\HOLD\\"),
// for a path that starts at a drive's root: the short way for the paths a pass spells again
// and again. Directories are not created or removed by the program.
struct ResolvedDirectories {
  std::unordered_map<std::string, std::string> byParts;
  std::unordered_map<std::string, std::string> byText;
  // The one look kept for the next step (KeepLook).
  struct {
    bool kept = false;
    std::string dos;
    HostPath path;
    struct stat st {};
  } look;
};
ResolvedDirectories& Resolved() { return OwnState<ResolvedDirectories>(StatePart::Paths); }

}  // namespace

void ForgetResolvedDirectories() { Resolved() = ResolvedDirectories{}; }

std::string LookUpComponent(const std::string& dir, std::string_view name, bool& exists,
                            bool& viaAlias, LastComponent* last, bool nameToTake) {
  viaAlias = false;
  LastComponent here;
  LastComponent& seen = last ? *last : here;
  std::string upper = UpperText(name);
  if (nameToTake && upper == name) {
    // Its exact spelling is the rename's to test; its twins and aliases are among the names.
    bool readable = false;
    std::string found = FindAmongNames(dir, upper, viaAlias, readable);
    exists = !found.empty();
    return exists ? found : std::string(name);
  }
  seen.known = true;
  exists = sys::lstat(Join(dir, name).c_str(), &seen.st) == 0;
  if (exists) return std::string(name);
  seen.err = errno;
  // The upper-case spelling comes first in byte order of all spellings of a name.
  if (upper != name && sys::lstat(Join(dir, upper).c_str(), &seen.st) == 0) {
    exists = true;
    return upper;
  }
  // From here on, found among the names or not at all.
  bool readable = false;
  std::string found = FindAmongNames(dir, upper, viaAlias, readable);
  seen.known = found.empty();  // nothing there: the name as given, lstat's errno kept
  exists = !found.empty();
  return exists ? found : std::string(name);
}

std::string HostWorkingDirectory() { return WorkingDirectory(); }

char CurrentDrive() {
  int index = CurrentDriveIndex();
  return static_cast<char>('A' + (index < 0 ? 2 : index));
}

HostPath ResolvePath(std::string_view dos) {
  LastComponent last;
  return ResolvePath(dos, last);
}

std::string AbsoluteHostPath(std::string_view dos) {
  if (dos.empty()) return {};
  std::string hostPath = ResolvePath(dos).host;
  if (hostPath.empty() || hostPath[0] == '/') return hostPath;
  return Join(WorkingDirectory(), hostPath);
}

std::string HostPathShown(std::string_view dos) {
  if (dos.empty()) return {};
  std::string shown = ResolvePath(dos).host;
  if (shown.empty()) return {};
  // A relative path that names its files as written says enough: the run's directory is known.
  std::string text(dos);
  for (char& c : text)
    if (c == '\\') c = '/';
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  if (shown == text) return {};
  if (shown[0] != '/') return Join(WorkingDirectory(), shown);
  // A path from the root of the current drive is no host path: say so, for a host path written
  // under a mapped drive lands below that drive's root.
  int drive = CurrentDriveIndex();
  if (IsSeparator(dos[0]) && drive >= 0)
    shown += std::string(", from the root of drive ") + static_cast<char>('A' + drive) + ":";
  return shown;
}

namespace {

// The directory part of `dos` as a key of Resolved().byText, empty when the path has none that
// can be one: it must start at a drive's root and end in a plain file name.
std::string_view DirectoryText(std::string_view dos) {
  if (dos.size() < 4 || dos[1] != ':' || !IsSeparator(dos[2])) return {};
  size_t separator = dos.find_last_of("\\/");
  std::string_view name = dos.substr(separator + 1);
  if (name.empty() || name == "." || name == ".." || name.size() > NAME_MAX) return {};
  return dos.substr(0, separator + 1);
}

// The last component looked up in a directory resolved before by the same text.
bool ResolveInKnownDirectory(std::string_view dos, LastComponent& last, HostPath& result,
                             bool nameToTake) {
  std::string_view text = DirectoryText(dos);
  if (text.empty()) return false;
  auto known = Resolved().byText.find(std::string(text));
  if (known == Resolved().byText.end()) return false;
  std::string_view name = dos.substr(text.size());
  bool exists = false, viaAlias = false;
  const std::string& dir = known->second;
  result.host = Join(dir, LookUpComponent(dir, name, exists, viaAlias, &last, nameToTake));
  if (viaAlias) result.alias = UpperText(name);
  result.exists = exists;
  return true;
}

HostPath Resolve(std::string_view dos, LastComponent& last, bool nameToTake) {
  last = LastComponent{};
  HostPath result;
  if (dos.empty()) {
    result.error = kBadFileName;
    return result;
  }
  if (dos.find('\0') != std::string_view::npos) {
    result.error = kBadName;
    return result;
  }
  result.endsInSeparator = IsSeparator(dos.back());
  if (ResolveInKnownDirectory(dos, last, result, nameToTake)) return result;

  // Where the path starts: a drive's root, or the working directory.
  bool fromRoot = false;
  std::string base;
  if (dos.size() >= 2 && dos[1] == ':' &&
      ((dos[0] >= 'A' && dos[0] <= 'Z') || (dos[0] >= 'a' && dos[0] <= 'z'))) {
    int index = UpperChar(dos[0]) - 'A';
    dos.remove_prefix(2);
    if (!dos.empty() && IsSeparator(dos.front())) {
      fromRoot = true;
      base = DriveRoot(index);
    } else if (index == CurrentDriveIndex()) {
      base = "";  // the current drive's current directory
    } else {
      fromRoot = true;
      base = DriveRoot(index);
    }
  } else if (IsSeparator(dos.front())) {
    fromRoot = true;
    int index = CurrentDriveIndex();
    base = index < 0 ? std::string("/") : DriveRoot(index);
  }

  std::vector<std::string> parts = SplitComponents(dos);
  if (fromRoot) {
    // A drive's root has no parent, as on DOS: ".." there stays at the root.
    std::vector<std::string> kept;
    for (std::string& part : parts) {
      if (part == ".") continue;
      if (part == "..") {
        if (!kept.empty()) kept.pop_back();
        continue;
      }
      kept.push_back(std::move(part));
    }
    parts = std::move(kept);
  }

  // The directory part: resolved once per run and remembered (directories are not created or
  // removed by the program).
  std::string path = base;
  bool lookUp = true;
  size_t first = 0;
  std::string key;
  if (parts.size() > 1) {
    key = base;
    for (size_t i = 0; i + 1 < parts.size(); ++i) key += '\x01' + parts[i];
    auto known = Resolved().byParts.find(key);
    if (known != Resolved().byParts.end()) {
      path = known->second;
      first = parts.size() - 1;
    }
  }
  for (size_t i = first; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part.size() > NAME_MAX) {
      result.error = kBadName;
      return result;
    }
    if (i + 1 == parts.size() && i > 0 && lookUp && first == 0 && !key.empty())
      Resolved().byParts.emplace(key, path);
    if (i + 1 == parts.size() && lookUp && fromRoot && !path.empty())
      if (std::string_view text = DirectoryText(dos); !text.empty())
        Resolved().byText.emplace(std::string(text), path);
    if (part == "." || part == ".." || !lookUp) {
      path = Join(path, part);
      continue;
    }
    bool exists = false, viaAlias = false;
    bool lastPart = i + 1 == parts.size();
    path = Join(path, LookUpComponent(path, part, exists, viaAlias, lastPart ? &last : nullptr,
                                      lastPart && nameToTake));
    if (viaAlias && i + 1 == parts.size()) result.alias = UpperText(part);
    lookUp = exists;  // nothing below a missing component
  }
  result.exists = lookUp;
  result.host = path.empty() ? std::string(1, '.') : std::move(path);
  return result;
}

}  // namespace

HostPath ResolvePath(std::string_view dos, LastComponent& last) { return Resolve(dos, last, false); }

HostPath ResolveNameToTake(std::string_view dos) {
  LastComponent last;
  return Resolve(dos, last, true);
}

void KeepLook(std::string_view dos, const HostPath& p, const struct stat& st) {
  auto& look = Resolved().look;
  look.kept = !DirectoryText(dos).empty();
  if (!look.kept) return;
  look.dos.assign(dos);
  look.path = p;
  look.st = st;
}

bool TakeLook(std::string_view dos, HostPath& p, LastComponent& last) {
  auto& look = Resolved().look;
  if (!look.kept || look.dos != dos) return false;
  look.kept = false;
  p = std::move(look.path);
  last = LastComponent{};
  last.known = true;
  last.st = look.st;
  return true;
}

void ForgetLook() { Resolved().look.kept = false; }

bool SameDrive(std::string_view a, std::string_view b) { return a.substr(0, 3) == b.substr(0, 3); }

std::vector<std::string> SplitOn(std::string_view text, std::string_view breaks) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : text) {
    if (breaks.find(c) != std::string_view::npos) {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

std::string DosDirectoryPart(std::string_view dosPath) {
  size_t last = dosPath.find_last_of("\\/");
  if (last != std::string_view::npos) return std::string(dosPath.substr(0, last + 1));
  if (dosPath.size() >= 2 && dosPath[1] == ':') return std::string(dosPath.substr(0, 2));
  return {};
}

std::string DosNamePart(std::string_view dosPath) {
  return std::string(dosPath.substr(DosDirectoryPart(dosPath).size()));
}

std::string DosName(std::string_view dosPath) {
  HostPath p = ResolvePath(dosPath);
  if (p.error != kOk || !p.exists) return {};
  if (!p.alias.empty()) return p.alias;
  return DosNameIn(HostDirectory(p.host), HostName(p.host));
}

std::string AliasedHostName(std::string_view dosPath) {
  HostPath p = ResolvePath(dosPath);
  return p.error == kOk && !p.alias.empty() ? HostName(p.host) : std::string();
}

bool IsRootDirectory(std::string_view dosDirectory) {
  std::string path = dosDirectory.empty() ? std::string(".") : ResolvePath(dosDirectory).host;
  struct stat st;
  if (sys::stat(path.c_str(), &st) != 0) return false;
  auto isIt = [&](const std::string& root) {
    struct stat r;
    return sys::stat(root.c_str(), &r) == 0 && r.st_dev == st.st_dev && r.st_ino == st.st_ino;
  };
  if (isIt("/")) return true;
  for (const std::string& root : host.settings.driveRoot)
    if (!root.empty() && isIt(root)) return true;
  return false;
}

std::string HostNameReached(std::string_view dosPath) {
  HostPath p = ResolvePath(dosPath);
  return p.error == kOk && p.exists ? HostName(p.host) : std::string();
}

}  // namespace skav::platform