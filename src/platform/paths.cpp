// DOS paths on the host: drive letters mapped by SKAV_DRIVE_x, \ and / as separators, the
// current drive, and a case-insensitive lookup of every component.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"
#include "platform/paths_internal.h"

namespace skav::platform {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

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
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  return true;
}

namespace {

// The names of one host directory by their upper-case form, each with its host spellings in
// byte order, and the directory's stamp when they were read. The program's own changes keep the
// names current (NoteNameAdded/NoteNameRemoved); any other change to the directory changes its
// modification or status-change time, and the names are read again.
struct DirectoryNames {
  dev_t device = 0;
  ino_t inode = 0;
  struct timespec modified {};
  struct timespec changed {};
  std::unordered_map<std::string, std::vector<std::string>> byUpper;
};

std::unordered_map<std::string, DirectoryNames> directoryNames;

// DOS directory parts already resolved in this run: host directory by drive base and components.
std::unordered_map<std::string, std::string> resolvedDirectories;

std::string DirectoryKey(const std::string& dir) { return dir.empty() ? std::string(".") : dir; }

void Stamp(DirectoryNames& names, const struct stat& st) {
  names.device = st.st_dev;
  names.inode = st.st_ino;
  names.modified = st.st_mtim;
  names.changed = st.st_ctim;
}

bool SameStamp(const DirectoryNames& names, const struct stat& st) {
  return names.device == st.st_dev && names.inode == st.st_ino &&
         names.modified.tv_sec == st.st_mtim.tv_sec &&
         names.modified.tv_nsec == st.st_mtim.tv_nsec &&
         names.changed.tv_sec == st.st_ctim.tv_sec && names.changed.tv_nsec == st.st_ctim.tv_nsec;
}

const DirectoryNames* NamesOf(const std::string& dir) {
  std::string key = DirectoryKey(dir);
  struct stat st;
  if (stat(key.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    directoryNames.erase(key);
    return nullptr;
  }
  auto it = directoryNames.find(key);
  if (it != directoryNames.end() && SameStamp(it->second, st)) return &it->second;
  DIR* d = opendir(key.c_str());
  if (!d) return nullptr;
  DirectoryNames names;
  Stamp(names, st);  // taken before reading: a change while reading shows next time
  while (struct dirent* e = readdir(d)) names.byUpper[UpperText(e->d_name)].emplace_back(e->d_name);
  closedir(d);
  for (auto& [upper, spellings] : names.byUpper) std::sort(spellings.begin(), spellings.end());
  return &(directoryNames[key] = std::move(names));
}

// Keeps the remembered names of a host directory current after the program's own change.
void NoteName(const std::string& hostPath, bool added, bool restamp) {
  auto it = directoryNames.find(DirectoryKey(HostDirectory(hostPath)));
  if (it == directoryNames.end()) return;
  std::string name = HostName(hostPath);
  std::string upper = UpperText(name);
  std::vector<std::string>& spellings = it->second.byUpper[upper];
  auto at = std::lower_bound(spellings.begin(), spellings.end(), name);
  if (added && (at == spellings.end() || *at != name)) spellings.insert(at, name);
  if (!added && at != spellings.end() && *at == name) spellings.erase(at);
  if (spellings.empty()) it->second.byUpper.erase(upper);
  if (!restamp) return;
  struct stat st;
  if (stat(it->first.c_str(), &st) != 0 || st.st_ino != it->second.inode)
    directoryNames.erase(it);
  else
    Stamp(it->second, st);
}

}  // namespace

void NoteNameAdded(const std::string& hostPath) { NoteName(hostPath, true, true); }
void NoteNameRemoved(const std::string& hostPath) { NoteName(hostPath, false, true); }
void NoteNameMoved(const std::string& from, const std::string& to) {
  bool sameDirectory = HostDirectory(from) == HostDirectory(to);
  NoteName(from, false, !sameDirectory);
  NoteName(to, true, true);
}
void ForgetDirectoryNames() {
  directoryNames.clear();
  resolvedDirectories.clear();
}

std::string LookUpComponent(const std::string& dir, std::string_view name, bool& exists) {
  std::string exact = Join(dir, name);
  struct stat st;
  exists = lstat(exact.c_str(), &st) == 0;
  if (exists) return std::string(name);
  const DirectoryNames* names = NamesOf(dir);
  if (!names) return std::string(name);
  auto it = names->byUpper.find(UpperText(name));
  if (it == names->byUpper.end() || it->second.empty()) return std::string(name);
  exists = true;
  return it->second.front();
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
    auto known = resolvedDirectories.find(key);
    if (known != resolvedDirectories.end()) {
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
      resolvedDirectories.emplace(key, path);
    if (part == "." || part == ".." || !lookUp) {
      path = Join(path, part);
      continue;
    }
    bool exists = false;
    path = Join(path, LookUpComponent(path, part, exists));
    lookUp = exists;  // nothing below a missing component
  }
  result.exists = lookUp;
  result.host = path.empty() ? std::string(1, '.') : std::move(path);
  return result;
}

bool SameDrive(std::string_view a, std::string_view b) { return a.substr(0, 3) == b.substr(0, 3); }

}  // namespace skav::platform
