// SPDX-License-Identifier: GPL-2.0-or-later
// A power cut, for the tests (SKAV_POWER_CUT_AT): a layer of the table of host calls just over
// the host that remembers what has not reached the disk yet and, when the power goes, undoes it
// on disk, newest first. A file's bytes are on the disk once the file is synced (fsync or
// fdatasync of any of its descriptors, or syncfs of its file system). Names follow one of two
// rules: with `namesAtOnce`, every create, rename, link and delete is on the disk at once, in
// order, as a journaling file system commits its metadata while it still holds the data of the
// files back (the rule under which a file renamed into place without a sync comes back empty);
// without it, a name is on the disk only once every directory it touched has been synced after
// it. The run itself never sees the layer: it only keeps copies of what the disk holds.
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
#include "platform/paths_internal.h"
#include "platform/state.h"

namespace skav::platform {

namespace {

using C = const HostCalls&;
using Inode = std::pair<dev_t, ino_t>;

// A file as it stands on the disk: its bytes, permission bits and times.
struct DurableFile {
  std::string bytes;
  mode_t mode = 0600;
  struct timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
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
  const HostCalls* below = nullptr;
  // The durable bytes of every file written since its last sync (nullopt: a file that is not
  // on the disk at all, created since), with the path it last had.
  std::map<Inode, std::pair<std::optional<DurableFile>, std::string>> unsynced;
  std::vector<NameChange> names;
  std::map<int, std::string> openPaths;  // the path of each open descriptor, as it was opened
};

CutState& Cut() { return OwnState<CutState>(StatePart::PowerCut); }

const HostCalls& Below() { return *Cut().below; }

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

std::string ReadWhole(const std::string& path) {
  std::string bytes;
  int fd = Below().openat(Below(), AT_FDCWD, path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) return bytes;
  char buffer[65536];
  for (ssize_t n; (n = Below().read(Below(), fd, buffer, sizeof buffer)) > 0;)
    bytes.append(buffer, size_t(n));
  Below().close(Below(), fd);
  return bytes;
}

// What the disk holds of the regular file at `path`: its last synced bytes.
std::optional<DurableFile> DurableAt(const std::string& path) {
  struct stat st;
  if (Below().fstatat(Below(), AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(st.st_mode))
    return std::nullopt;
  auto it = Cut().unsynced.find(Inode{st.st_dev, st.st_ino});
  if (it != Cut().unsynced.end()) return it->second.first;
  return DurableFile{ReadWhole(path), st.st_mode & 07777, {st.st_atim, st.st_mtim}};
}

// Before a file's bytes change: its durable bytes are kept, once per sync.
void BeforeWrite(int fd, const std::string& path) {
  std::optional<Inode> inode = fd >= 0 ? InodeOf(fd) : InodeAt(path);
  if (!inode || Cut().unsynced.count(*inode)) return;
  Cut().unsynced[*inode] = {DurableAt(path), path};
}

void Note(NameChange change, const std::vector<std::string>& paths) {
  if (Cut().rules.namesAtOnce) return;
  for (const std::string& path : paths)
    if (std::optional<Inode> dir = InodeAt(HostDirectory(path))) change.directories.insert(*dir);
  Cut().names.push_back(std::move(change));
}

// The file `inode` now has the name `to`.
void MovedTo(const std::optional<Inode>& inode, const std::string& to) {
  if (!inode) return;
  auto it = Cut().unsynced.find(*inode);
  if (it != Cut().unsynced.end()) it->second.second = to;
}

int Openat(C, int dirfd, const char* path, int flags, mode_t mode) {
  bool existed = InodeAt(path).has_value();
  std::optional<DurableFile> before;
  if (existed && (flags & O_TRUNC)) before = DurableAt(path);
  int fd = Below().openat(Below(), dirfd, path, flags, mode);
  if (fd < 0 || dirfd != AT_FDCWD) return fd;
  Cut().openPaths[fd] = path;
  if ((flags & O_CREAT) && !existed) {
    if (std::optional<Inode> inode = InodeOf(fd)) Cut().unsynced[*inode] = {std::nullopt, path};
    Note({NameChange::Created, path, {}, {}, {}}, {path});
  } else if (flags & O_TRUNC) {
    if (std::optional<Inode> inode = InodeOf(fd); inode && !Cut().unsynced.count(*inode))
      Cut().unsynced[*inode] = {before, path};
  }
  return fd;
}

int Close(C, int fd) {
  Cut().openPaths.erase(fd);
  return Below().close(Below(), fd);
}

std::string PathOf(int fd) {
  auto it = Cut().openPaths.find(fd);
  return it == Cut().openPaths.end() ? std::string() : it->second;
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
  if (!Cut().rules.syncsWork) return 0;
  struct stat st;
  if (Below().fstat(Below(), fd, &st) != 0) return -1;
  Inode inode{st.st_dev, st.st_ino};
  if (S_ISDIR(st.st_mode)) {
    for (NameChange& change : Cut().names) change.directories.erase(inode);
    std::erase_if(Cut().names, [](const NameChange& c) { return c.directories.empty(); });
  } else {
    Cut().unsynced.erase(inode);
  }
  return 0;
}
int Fsync(C, int fd) { return Sync(fd); }
int Syncfs(C, int) {
  if (Cut().rules.syncsWork) {
    Cut().unsynced.clear();
    Cut().names.clear();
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

// The file at `path` holds `file` again: rewritten in place (`inPlace`, the same file), or made
// anew in the place of whatever has the name now.
void PutBack(const std::string& path, const DurableFile& file, bool inPlace = false) {
  if (!inPlace) Below().unlink(Below(), path.c_str());
  int flags = inPlace ? O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC
                      : O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
  int fd = Below().openat(Below(), AT_FDCWD, path.c_str(), flags, file.mode);
  if (fd < 0) return;
  for (size_t done = 0; done < file.bytes.size();) {
    ssize_t n = Below().write(Below(), fd, file.bytes.data() + done, file.bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  Below().futimens(Below(), fd, file.times);
  Below().close(Below(), fd);
}

void Undo(const NameChange& change) {
  switch (change.kind) {
    case NameChange::Created:
    case NameChange::Linked:
      Below().unlink(Below(), change.path.c_str());
      break;
    case NameChange::Removed:
      if (change.lost) PutBack(change.path, *change.lost);
      break;
    case NameChange::Renamed:
      MovedTo(InodeAt(change.path), change.from);
      Below().rename(Below(), change.path.c_str(), change.from.c_str());
      if (change.lost) PutBack(change.path, *change.lost);
      break;
  }
}

}  // namespace

HostCalls PowerCutLayer(const HostCalls& below, PowerCutRules rules) {
  Cut() = CutState{};
  Cut().rules = rules;
  Cut().below = &below;
  HostCalls layer = PassingOn(below, &Cut());
  layer.openat = Openat;
  layer.close = Close;
  layer.write = Write;
  layer.ftruncate = Ftruncate;
  layer.copyFileRange = CopyFileRange;
  layer.fsync = Fsync;
  layer.fdatasync = Fdatasync;
  layer.syncfs = Syncfs;
  layer.unlink = Unlink;
  layer.rename = Rename;
  layer.renameNoReplace = RenameNoReplace;
  layer.link = Link;
  return layer;
}

void CutPower() {
  if (!Cut().below) return;
  // The bytes first, each file rewritten where it is now (so that no inode is made anew while
  // the files are still known by theirs); then the names, newest first.
  for (auto& [inode, entry] : Cut().unsynced) {
    const auto& [durable, path] = entry;
    if (InodeAt(path) != inode) continue;  // not on the disk under any name
    // A file created since its last sync keeps its name, if that reached the disk, but no bytes.
    PutBack(path, durable ? *durable : DurableFile{"", 0600}, true);
  }
  Cut().unsynced.clear();
  for (auto it = Cut().names.rbegin(); it != Cut().names.rend(); ++it) Undo(*it);
  Cut().names.clear();
}

}  // namespace skav::platform
