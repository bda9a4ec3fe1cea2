#include "support/power_cut.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/host_calls.h"
#include "platform/host_layers.h"

namespace skav::test {

namespace {

using platform::HostCalls;
using C = const HostCalls&;
using Inode = std::pair<dev_t, ino_t>;

// A file as it stands on the disk: its bytes and permission bits.
struct DurableFile {
  std::string bytes;
  mode_t mode = 0600;
};

// A name change not yet durable, and how to undo it.
struct NameChange {
  enum Kind { Created, Removed, Renamed, Linked } kind = Created;
  std::string path;  // the name created, removed or linked; the destination of a rename
  std::string from;  // of a rename
  std::optional<DurableFile> lost;  // the file a delete or a replacing rename took away
  std::set<Inode> directories;      // still to be synced for it to be durable
};

struct CutState {
  PowerCutRules rules;
  // The durable bytes of every file written since its last sync (nullopt: a file that is not
  // on the disk at all, created since), with the path it last had.
  std::map<Inode, std::pair<std::optional<DurableFile>, std::string>> unsynced;
  std::vector<NameChange> names;
  HostCalls layer;
};
CutState cut;

const HostCalls& Below() { return platform::PosixCalls(); }

std::optional<Inode> InodeAt(const std::string& path) {
  struct stat st;
  if (Below().fstatat(Below(), AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return std::nullopt;
  return Inode{st.st_dev, st.st_ino};
}

std::optional<Inode> InodeOf(int fd) {
  struct stat st;
  if (Below().fstat(Below(), fd, &st) != 0) return std::nullopt;
  return Inode{st.st_dev, st.st_ino};
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string ReadWhole(const std::string& path) {
  std::string bytes;
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return bytes;
  char buffer[65536];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, size_t(n));
  ::close(fd);
  return bytes;
}

// What the disk holds of the regular file at `path`: its last synced bytes.
std::optional<DurableFile> DurableAt(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  auto it = cut.unsynced.find(Inode{st.st_dev, st.st_ino});
  if (it != cut.unsynced.end()) return it->second.first;
  return DurableFile{ReadWhole(path), st.st_mode & 07777};
}

// Before a file's bytes change: its durable bytes are kept, once per sync.
void BeforeWrite(int fd, const std::string& path) {
  std::optional<Inode> inode = fd >= 0 ? InodeOf(fd) : InodeAt(path);
  if (!inode || cut.unsynced.count(*inode)) return;
  cut.unsynced[*inode] = {DurableAt(path), path};
}

void Note(NameChange change, const std::vector<std::string>& paths) {
  if (cut.rules.namesAtOnce) return;
  for (const std::string& path : paths)
    if (std::optional<Inode> dir = InodeAt(DirectoryOf(path))) change.directories.insert(*dir);
  cut.names.push_back(std::move(change));
}

// The file `inode` now has the name `to`.
void MovedTo(const std::optional<Inode>& inode, const std::string& to) {
  if (!inode) return;
  auto it = cut.unsynced.find(*inode);
  if (it != cut.unsynced.end()) it->second.second = to;
}

// The path of an open descriptor, as the layer saw it opened.
std::map<int, std::string> openPaths;

int Openat(C, int dirfd, const char* path, int flags, mode_t mode) {
  bool existed = InodeAt(path).has_value();
  std::optional<DurableFile> before;
  if (existed && (flags & O_TRUNC)) before = DurableAt(path);
  int fd = Below().openat(Below(), dirfd, path, flags, mode);
  if (fd < 0 || dirfd != AT_FDCWD) return fd;
  openPaths[fd] = path;
  if ((flags & O_CREAT) && !existed) {
    if (std::optional<Inode> inode = InodeOf(fd)) cut.unsynced[*inode] = {std::nullopt, path};
    Note({NameChange::Created, path, {}, {}, {}}, {path});
  } else if (flags & O_TRUNC) {
    if (std::optional<Inode> inode = InodeOf(fd); inode && !cut.unsynced.count(*inode))
      cut.unsynced[*inode] = {before, path};
  }
  return fd;
}

int Close(C, int fd) {
  openPaths.erase(fd);
  return Below().close(Below(), fd);
}

std::string PathOf(int fd) {
  auto it = openPaths.find(fd);
  return it == openPaths.end() ? std::string() : it->second;
}

bool IsRegular(int fd) {
  struct stat st;
  return Below().fstat(Below(), fd, &st) == 0 && S_ISREG(st.st_mode);
}

ssize_t Write(C, int fd, const void* data, size_t size) {
  if (fd > 2 && IsRegular(fd)) BeforeWrite(fd, PathOf(fd));
  return Below().write(Below(), fd, data, size);
}

int Ftruncate(C, int fd, off_t length) {
  BeforeWrite(fd, PathOf(fd));
  return Below().ftruncate(Below(), fd, length);
}

ssize_t CopyFileRange(C, int in, off_t* inOffset, int out, size_t size) {
  BeforeWrite(out, PathOf(out));
  return Below().copyFileRange(Below(), in, inOffset, out, size);
}

int Sync(int fd) {
  if (!cut.rules.syncsWork) return 0;
  struct stat st;
  if (Below().fstat(Below(), fd, &st) != 0) return -1;
  Inode inode{st.st_dev, st.st_ino};
  if (S_ISDIR(st.st_mode)) {
    for (NameChange& change : cut.names) change.directories.erase(inode);
    std::erase_if(cut.names, [](const NameChange& c) { return c.directories.empty(); });
  } else {
    cut.unsynced.erase(inode);
  }
  return 0;
}
int Fsync(C, int fd) { return Sync(fd); }
int Syncfs(C, int) {
  if (cut.rules.syncsWork) {
    cut.unsynced.clear();
    cut.names.clear();
  }
  return 0;
}
int Fdatasync(C, int fd) { return Sync(fd); }

int Unlink(C, const char* path) {
  std::optional<DurableFile> lost = DurableAt(path);
  int done = Below().unlink(Below(), path);
  if (done == 0) Note({NameChange::Removed, path, {}, lost, {}}, {path});
  return done;
}

int RenameWith(int (*rename)(C, const char*, const char*), const char* from, const char* to) {
  std::optional<DurableFile> lost = DurableAt(to);
  std::optional<Inode> moving = InodeAt(from);
  int done = rename(Below(), from, to);
  if (done == 0) {
    Note({NameChange::Renamed, to, from, lost, {}}, {from, to});
    MovedTo(moving, to);
  }
  return done;
}
int Rename(C, const char* from, const char* to) { return RenameWith(Below().rename, from, to); }
int RenameNoReplace(C, const char* from, const char* to) {
  return RenameWith(Below().renameNoReplace, from, to);
}

int Link(C, const char* from, const char* to) {
  int done = Below().link(Below(), from, to);
  if (done == 0) Note({NameChange::Linked, to, from, {}, {}}, {to});
  return done;
}

void PutBack(const std::string& path, const DurableFile& file) {
  ::unlink(path.c_str());
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, file.mode);
  if (fd < 0) return;
  if (!file.bytes.empty()) (void)!::write(fd, file.bytes.data(), file.bytes.size());
  ::close(fd);
}

void Undo(const NameChange& change) {
  switch (change.kind) {
    case NameChange::Created:
    case NameChange::Linked:
      ::unlink(change.path.c_str());
      break;
    case NameChange::Removed:
      if (change.lost) PutBack(change.path, *change.lost);
      break;
    case NameChange::Renamed:
      MovedTo(InodeAt(change.path), change.from);
      ::rename(change.path.c_str(), change.from.c_str());
      if (change.lost) PutBack(change.path, *change.lost);
      break;
  }
}

}  // namespace

void WatchForPowerCut(PowerCutRules rules) {
  cut = CutState{};
  cut.rules = rules;
  openPaths.clear();
  cut.layer = platform::PassingOn(platform::PosixCalls(), &cut);
  cut.layer.openat = Openat;
  cut.layer.close = Close;
  cut.layer.write = Write;
  cut.layer.ftruncate = Ftruncate;
  cut.layer.copyFileRange = CopyFileRange;
  cut.layer.fsync = Fsync;
  cut.layer.fdatasync = Fdatasync;
  cut.layer.syncfs = Syncfs;
  cut.layer.unlink = Unlink;
  cut.layer.rename = Rename;
  cut.layer.renameNoReplace = RenameNoReplace;
  cut.layer.link = Link;
  platform::StackHostCalls(cut.layer);
}

void CutPower() {
  for (auto it = cut.names.rbegin(); it != cut.names.rend(); ++it) Undo(*it);
  cut.names.clear();
  for (auto& [inode, entry] : cut.unsynced) {
    const auto& [durable, path] = entry;
    if (InodeAt(path) != inode) continue;  // not on the disk under any name
    // A file created since its last sync keeps its name, if that reached the disk, but no bytes.
    PutBack(path, durable ? *durable : DurableFile{"", 0600});
  }
  cut.unsynced.clear();
}

void StopWatchingForPowerCut() { platform::StackHostCalls(platform::PosixCalls()); }

}  // namespace skav::test
