// DOS paths on the host: drive letters mapped by SKAV_DRIVE_x, \ and / as separators, the
// current drive, and a case-insensitive lookup of every component.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/platform.h"
#include "platform/paths_internal.h"

namespace skav::platform {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::vector<std::string> SplitComponents(std::string_view path) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : path) {
    if (IsSeparator(c)) {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

std::string Canonical(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved)) return resolved;
  return path;
}

std::string WorkingDirectory() {
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd)) return cwd;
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
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

std::string LookUpComponent(const std::string& dir, std::string_view name) {
  std::string exact = Join(dir, name);
  struct stat st;
  if (lstat(exact.c_str(), &st) == 0) return std::string(name);
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return std::string(name);
  std::string best;
  bool found = false;
  while (struct dirent* e = readdir(d)) {
    std::string_view entry(e->d_name);
    if (EqualIgnoringCase(entry, name) && (!found || entry < best)) {
      best = std::string(entry);
      found = true;
    }
  }
  closedir(d);
  return found ? best : std::string(name);
}

char CurrentDrive() {
  int index = CurrentDriveIndex();
  return static_cast<char>('A' + (index < 0 ? 2 : index));
}

HostPath ResolvePath(std::string_view dos) {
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

  // Where the path starts: a drive's root, or the working directory.
  bool fromRoot = false;
  std::string base;
  if (dos.size() >= 2 && dos[1] == ':' &&
      ((dos[0] >= 'A' && dos[0] <= 'Z') || (dos[0] >= 'a' && dos[0] <= 'z'))) {
    int index = Upper(dos[0]) - 'A';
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

  std::string path = base;
  bool lookUp = true;
  for (const std::string& part : parts) {
    if (part.size() > NAME_MAX) {
      result.error = kBadName;
      return result;
    }
    if (part == "." || part == ".." || !lookUp) {
      path = Join(path, part);
      continue;
    }
    std::string found = LookUpComponent(path, part);
    path = Join(path, found);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) lookUp = false;  // nothing below a missing component
  }
  result.host = path.empty() ? std::string(1, '.') : std::move(path);
  return result;
}

bool SameDrive(std::string_view a, std::string_view b) { return a.substr(0, 3) == b.substr(0, 3); }

}  // namespace skav::platform
