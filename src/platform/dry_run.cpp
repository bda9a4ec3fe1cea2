// SPDX-License-Identifier: GPL-2.0-or-later
// The dry run over the table of host calls: every read comes from the host, every change is kept
// in memory, and later calls see the changes as if they had been made. A file the run creates or
// writes lives in a memory file (memfd) of its own; a file the run renames or deletes is only
// named elsewhere or hidden here; the disk is never written. The lines the run writes to its own
// text files are shown on standard output instead. The memory files are made and filled through
// the layer below, as every other call: over the in-memory file system of the tests too.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dry_run.h"
#include "platform/files_internal.h"
#include "platform/host_layers.h"
#include "platform/state.h"
#include "platform/terminal.h"

namespace skav::platform {

namespace {

using C = const HostCalls&;

// A file the run made or wrote: its bytes in a memory file, and the identity the run sees for
// it (a file copied on its first write keeps the identity it has on disk).
struct Node {
  int memory = -1;
  dev_t device = 0;
  ino_t inode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  nlink_t links = 1;
  bool copy = false;     // its times were set: a copy of another file, no text of the run's own
  // A copy of a file on disk keeps no bytes of its own: they are read from the source, open as
  // `backing`, from `backingFrom` on (its memory file only has the size, as a hole).
  int backing = -1;
  off_t backingFrom = 0;
  std::string name;      // the host path it has now
  std::string partial;   // bytes written after its last line end, not shown yet
  // Where its descriptors go when the run drops it, to be closed by the layer's next call: a
  // node may go while the layers below are being taken down, and it holds no table to call.
  std::vector<int>* released = nullptr;

  Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  ~Node() {
    if (!released) return;
    if (memory >= 0) released->push_back(memory);
    if (backing >= 0) released->push_back(backing);
  }
};

// What a host path names in the dry run. Host: the file on disk under `hostPath` (its old name,
// for a file renamed here).
struct Entry {
  enum class Kind { Gone, Host, Made } kind = Kind::Gone;
  std::string hostPath;
  std::shared_ptr<Node> node;
};

// A directory being read: the host's names less those the run changed, then the run's own.
struct Listing {
  std::set<std::string> hidden;
  std::vector<struct dirent> added;
  size_t next = 0;
};

struct DryRunState {
  std::vector<int> released;  // first: it outlives the nodes, which fill it as they go
  std::map<std::string, Entry> entries;  // by host path, its directory as realpath gives it
  std::unordered_map<int, std::shared_ptr<Node>> open;
  std::set<int> appending;  // descriptors opened to append: their lines are shown as written
  std::unordered_map<int, std::string> directories;  // descriptors opened on directories
  std::unordered_map<DIR*, Listing> listings;
  std::unordered_map<std::string, std::string> resolved;  // directory as given: its realpath
  std::string workingDirectory;
  ino_t nextInode = static_cast<ino_t>(1) << 62;  // far from any inode number a disk hands out
  mode_t umask = 022;
  bool atLineStart = true;  // of standard output, for the marks
  bool showingFileLine = false;
};
DryRunState& State() { return OwnState<DryRunState>(StatePart::DryRun); }

// The descriptors of the nodes the run dropped, closed.
void CloseReleased(C c) {
  std::vector<int> released;
  released.swap(State().released);
  for (int fd : released) c.below->close(*c.below, fd);
}

constexpr char kMark[] = "dry run";

bool Changes(int flags) {
  return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0;
}

bool Hidden(const std::string& path) { return path.compare(path.rfind('/') + 1, 1, ".") == 0; }

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

int Fail(int err) {
  errno = err;
  return -1;
}

const std::string& WorkingDirectory(C c) {
  if (State().workingDirectory.empty()) {
    char buffer[PATH_MAX];
    if (c.below->getcwd(*c.below, buffer, sizeof buffer)) State().workingDirectory = buffer;
  }
  return State().workingDirectory;
}

// A directory as realpath names it, so that two spellings of one path meet in one entry.
const std::string& RealDirectory(C c, const std::string& directory) {
  auto it = State().resolved.find(directory);
  if (it != State().resolved.end()) return it->second;
  char buffer[PATH_MAX];
  const char* real = c.below->realpath(*c.below, directory.c_str(), buffer);
  return State().resolved[directory] = real ? std::string(real) : directory;
}

// The key of `path` (relative to `dirfd`): its directory's real path and its last name; empty
// for a path that can only name a directory, which the run never changes.
std::string Key(C c, int dirfd, const char* path) {
  std::string full(path);
  if (!full.starts_with('/')) {
    std::string base = WorkingDirectory(c);
    if (dirfd != AT_FDCWD) {
      auto it = State().directories.find(dirfd);
      if (it == State().directories.end()) return {};
      base = it->second;
    }
    full = base + "/" + full;
  }
  if (full.ends_with('/')) return {};
  std::string name = NameOf(full);
  if (name == "." || name == "..") return {};
  std::string directory = RealDirectory(c, DirectoryOf(full));
  return directory == "/" ? "/" + name : directory + "/" + name;
}

Entry* Find(const std::string& key) {
  auto it = State().entries.find(key);
  return it == State().entries.end() ? nullptr : &it->second;
}

// The run's own entry for a path; nullptr when the run has not touched it.
Entry* Touched(C c, int dirfd, const char* path) {
  std::string key = Key(c, dirfd, path);
  return key.empty() ? nullptr : Find(key);
}

// The entry `key` names, the host's file when the run has not touched it; false when nothing
// is there (errno set).
bool Look(C c, const std::string& key, Entry& entry) {
  if (Entry* e = Find(key)) {
    entry = *e;
    if (entry.kind != Entry::Kind::Gone) return true;
    errno = ENOENT;
    return false;
  }
  struct stat st;
  if (c.below->fstatat(*c.below, AT_FDCWD, key.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  entry = Entry{Entry::Kind::Host, key, nullptr};
  return true;
}

int StatOfNode(C c, const Node& node, struct stat* st) {
  if (c.below->fstat(*c.below, node.memory, st) != 0) return -1;
  st->st_dev = node.device;
  st->st_ino = node.inode;
  st->st_nlink = node.links;
  st->st_uid = node.owner;
  st->st_gid = node.group;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// What the run writes to its text files, shown instead.

void ShowLine(const std::string& where, std::string_view line) {
  State().showingFileLine = true;
  EmitText(std::string(kMark) + " " + where + ": " + std::string(line) + "\n");
  State().showingFileLine = false;
}

std::vector<std::string> LinesOf(std::string_view bytes) {
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

// Bytes appended to a file (a log, a message): its complete lines.
void ShowWritten(Node& node, std::string_view bytes) {
  node.partial.append(bytes);
  size_t end = node.partial.rfind('\n');
  if (end == std::string::npos) return;
  for (const std::string& line : LinesOf(std::string_view(node.partial).substr(0, end + 1)))
    ShowLine(node.name, line);
  node.partial.erase(0, end + 1);
}

void ShowRest(Node& node) {
  if (node.partial.empty()) return;
  ShowLine(node.name, node.partial);
  node.partial.clear();
}

off_t SizeOf(C c, int fd) {
  struct stat st;
  return c.below->fstat(*c.below, fd, &st) == 0 ? st.st_size : -1;
}

// Bytes of a file of the run from `at` on, a copy's from its source.
ssize_t ReadNode(C c, const Node& node, void* data, size_t size, off_t at) {
  if (node.backing < 0) return c.below->pread(*c.below, node.memory, data, size, at);
  off_t end = SizeOf(c, node.memory);
  if (end < 0) return -1;
  if (at >= end) return 0;
  size = std::min(size, static_cast<size_t>(end - at));
  return c.below->pread(*c.below, node.backing, data, size, node.backingFrom + at);
}

std::string BytesOf(C c, int fd, const Node* node = nullptr) {
  std::string bytes;
  char buffer[65536];
  for (off_t at = 0;;) {
    ssize_t n = node ? ReadNode(c, *node, buffer, sizeof buffer, at)
                     : c.below->pread(*c.below, fd, buffer, sizeof buffer, at);
    if (n <= 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(n));
    at += n;
  }
}

std::string BytesOf(C c, const Entry& entry) {
  if (entry.kind == Entry::Kind::Made) return BytesOf(c, -1, entry.node.get());
  if (entry.kind != Entry::Kind::Host) return {};
  int fd = c.below->openat(*c.below, AT_FDCWD, entry.hostPath.c_str(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) return {};
  std::string bytes = BytesOf(c, fd);
  c.below->close(*c.below, fd);
  return bytes;
}

// A file the run wrote takes the place of `replaced` in one step (the index, a list, a note, a
// trimmed log): the lines it adds are shown, and how many of the old file's lines it drops.
void ShowReplacement(C c, const Node& node, const Entry& replaced) {
  std::multiset<std::string> old;
  for (std::string& line : LinesOf(BytesOf(c, replaced))) old.insert(std::move(line));
  for (const std::string& line : LinesOf(BytesOf(c, -1, &node))) {
    auto it = old.find(line);
    if (it != old.end())
      old.erase(it);
    else
      ShowLine(node.name, line);
  }
  if (!old.empty()) {
    State().showingFileLine = true;
    EmitText(std::string(kMark) + " " + node.name + " loses " + std::to_string(old.size()) +
             " line(s)\n");
    State().showingFileLine = false;
  }
}

// ---------------------------------------------------------------------------------------------
// Files made in memory.

// A descriptor of its own on the node's memory file: its own offset and flags, as a second open
// of a file on disk has.
int OpenNode(C c, const std::shared_ptr<Node>& node, int flags) {
  std::string self = "/proc/self/fd/" + std::to_string(node->memory);
  int keep = O_ACCMODE | O_APPEND | O_CLOEXEC | O_NONBLOCK;
  int fd = c.below->openat(*c.below, AT_FDCWD, self.c_str(), flags & keep, 0);
  if (fd < 0) fd = c.below->fcntl(*c.below, node->memory, F_DUPFD_CLOEXEC, 0);  // no /proc
  if (fd < 0) return -1;
  if ((flags & O_TRUNC) && c.below->ftruncate(*c.below, fd, 0) != 0) {
    int err = errno;
    c.below->close(*c.below, fd);
    return Fail(err);
  }
  State().open[fd] = node;
  if (flags & O_APPEND) State().appending.insert(fd);
  return fd;
}

std::shared_ptr<Node> NewNode(C c, const std::string& key) {
  auto node = std::make_shared<Node>();
  node->memory = c.below->memfdCreate(*c.below, "skav-dry-run", MFD_CLOEXEC);
  if (node->memory < 0) return nullptr;
  node->released = &State().released;
  node->name = key;
  return node;
}

// `bytes` into the node's memory file from its start, its offset as it was (a descriptor of the
// run may share it: see OpenNode).
int Fill(C c, const Node& node, std::string_view bytes) {
  off_t was = c.below->lseek(*c.below, node.memory, 0, SEEK_CUR);
  if (was < 0 || c.below->lseek(*c.below, node.memory, 0, SEEK_SET) != 0) return -1;
  while (!bytes.empty()) {
    ssize_t n = c.below->write(*c.below, node.memory, bytes.data(), bytes.size());
    if (n <= 0) return -1;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return c.below->lseek(*c.below, node.memory, was, SEEK_SET) == was ? 0 : -1;
}

// A file the run creates: owned by the run's user, on the device of its directory.
std::shared_ptr<Node> Created(C c, const std::string& key, mode_t mode) {
  struct stat directory;
  if (c.below->fstatat(*c.below, AT_FDCWD, DirectoryOf(key).c_str(), &directory, 0) != 0) return nullptr;
  if (!S_ISDIR(directory.st_mode)) {
    errno = ENOTDIR;
    return nullptr;
  }
  if (c.below->faccessat(*c.below, AT_FDCWD, DirectoryOf(key).c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return nullptr;
  std::shared_ptr<Node> node = NewNode(c, key);
  if (!node) return nullptr;
  c.below->fchmod(*c.below, node->memory, mode & ~State().umask & 07777);
  node->device = directory.st_dev;
  node->inode = State().nextInode++;
  node->owner = c.below->geteuid(*c.below);
  node->group = c.below->getegid(*c.below);
  return node;
}

// A file on disk the run writes to: its bytes, modes, times and identity, taken into memory.
std::shared_ptr<Node> CopiedIn(C c, const std::string& key, const std::string& hostPath) {
  int in = c.below->openat(*c.below, AT_FDCWD, hostPath.c_str(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (in < 0) return nullptr;
  struct stat st;
  std::shared_ptr<Node> node;
  if (c.below->fstat(*c.below, in, &st) == 0 && S_ISREG(st.st_mode))
    node = NewNode(c, key);
  else
    errno = EACCES;
  if (node && Fill(c, *node, BytesOf(c, in)) != 0) node = nullptr;
  if (node) {
    c.below->fchmod(*c.below, node->memory, st.st_mode & 07777);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    c.below->futimens(*c.below, node->memory, times);
    node->device = st.st_dev;
    node->inode = st.st_ino;
    node->owner = st.st_uid;
    node->group = st.st_gid;
    node->links = st.st_nlink;
  }
  int err = errno;
  c.below->close(*c.below, in);
  errno = err;
  return node;
}

// An open that changes a file the host has: refused as the host would refuse it.
int RefusedOnHost(C c, const std::string& hostPath, int flags) {
  struct stat st;
  if (c.below->fstatat(*c.below, AT_FDCWD, hostPath.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  if ((flags & O_CREAT) && (flags & O_EXCL)) return Fail(EEXIST);
  if (S_ISLNK(st.st_mode)) return Fail(ELOOP);
  if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
  if (!S_ISREG(st.st_mode)) return Fail(EACCES);
  if ((flags & O_ACCMODE) != O_RDONLY &&
      c.below->faccessat(*c.below, AT_FDCWD, hostPath.c_str(), W_OK, AT_EACCESS) != 0)
    return -1;
  return 0;
}

// A directory opened by its path: later paths relative to it are looked up from its real path.
int OpenDirectory(C c, int dirfd, const char* path, int flags, mode_t mode) {
  int fd = c.below->openat(*c.below, dirfd, path, flags, mode);
  if (fd >= 0 && dirfd == AT_FDCWD) {
    std::string full = std::string(path).starts_with('/') ? std::string(path)
                                                           : WorkingDirectory(c) + "/" + path;
    State().directories[fd] = RealDirectory(c, full);
  }
  return fd;
}

bool OnHost(C c, const std::string& key) {
  struct stat st;
  return c.below->fstatat(*c.below, AT_FDCWD, key.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

int Openat(C c, int dirfd, const char* path, int flags, mode_t mode) {
  CloseReleased(c);
  if (flags & O_DIRECTORY) return OpenDirectory(c, dirfd, path, flags, mode);
  std::string key = Key(c, dirfd, path);
  Entry* entry = key.empty() ? nullptr : Find(key);
  if (key.empty() || (!entry && !Changes(flags))) return c.below->openat(*c.below, dirfd, path, flags, mode);
  if (entry && entry->kind == Entry::Kind::Host && !Changes(flags))
    return c.below->openat(*c.below, AT_FDCWD, entry->hostPath.c_str(), flags, mode);
  if (entry && entry->kind == Entry::Kind::Made) {
    if ((flags & O_CREAT) && (flags & O_EXCL)) return Fail(EEXIST);
    return OpenNode(c, entry->node, flags);
  }
  if (entry && entry->kind == Entry::Kind::Gone && !(flags & O_CREAT)) return Fail(ENOENT);
  std::shared_ptr<Node> node;
  std::string hostPath = entry ? entry->hostPath : key;
  if (entry ? entry->kind == Entry::Kind::Host : OnHost(c, key)) {
    if (RefusedOnHost(c, hostPath, flags) != 0) return -1;
    node = (flags & O_TRUNC) ? Created(c, key, mode) : CopiedIn(c, key, hostPath);
  } else {
    // Nothing of that name: the host says why it cannot be opened, unless the open creates it.
    if (!(flags & O_CREAT)) return entry ? Fail(ENOENT) : c.below->openat(*c.below, dirfd, path, flags, mode);
    node = Created(c, key, mode);
  }
  if (!node) return -1;
  State().entries[key] = Entry{Entry::Kind::Made, {}, node};
  return OpenNode(c, node, flags & ~O_TRUNC);
}

int Close(C c, int fd) {
  auto it = State().open.find(fd);
  if (it != State().open.end()) {
    std::shared_ptr<Node> node = it->second;
    State().open.erase(it);
    if (State().appending.erase(fd) > 0) ShowRest(*node);
    node.reset();
    CloseReleased(c);
  }
  State().directories.erase(fd);
  return c.below->close(*c.below, fd);
}

Node* NodeOf(int fd) {
  auto it = State().open.find(fd);
  return it == State().open.end() ? nullptr : it->second.get();
}


// ---------------------------------------------------------------------------------------------
// Copies of files on disk: a copy across drives would otherwise hold a whole file in memory.

// A copy made its own, as a write to it needs: its bytes taken into its memory file.
int Materialize(C c, Node& node) {
  if (node.backing < 0) return 0;
  if (Fill(c, node, BytesOf(c, -1, &node)) != 0) return -1;
  c.below->close(*c.below, node.backing);
  node.backing = -1;
  return 0;
}

bool SameFile(C c, int one, int other) {
  struct stat a, b;
  return c.below->fstat(*c.below, one, &a) == 0 && c.below->fstat(*c.below, other, &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The kernel's copy from a file on disk (at its offset) to the end of a file of the run: only
// noted, the source's bytes standing for the copy's. -1 (errno 0) where it does not apply.
ssize_t NoteCopy(C c, int in, int out, Node& node, size_t size) {
  off_t length = SizeOf(c, node.memory);
  off_t at = c.below->lseek(*c.below, out, 0, SEEK_CUR);
  off_t from = c.below->lseek(*c.below, in, 0, SEEK_CUR);
  off_t end = SizeOf(c, in);
  bool continues = node.backing >= 0 ? node.backingFrom + length == from && SameFile(c, in, node.backing)
                                     : length == 0;
  if (length < 0 || at != length || from < 0 || end < 0 || !continues) {
    errno = 0;
    return -1;
  }
  off_t n = std::min(static_cast<off_t>(size), std::max<off_t>(end - from, 0));
  if (n == 0) return 0;
  if (node.backing < 0) {
    node.backing = c.below->fcntl(*c.below, in, F_DUPFD_CLOEXEC, 0);
    if (node.backing < 0) return -1;
    node.backingFrom = from;
  }
  if (c.below->ftruncate(*c.below, node.memory, length + n) != 0) return -1;
  c.below->lseek(*c.below, out, at + n, SEEK_SET);
  c.below->lseek(*c.below, in, from + n, SEEK_SET);
  return static_cast<ssize_t>(n);
}

ssize_t CopyFileRange(C c, int in, off_t* inOffset, int out, size_t size) {
  Node* node = NodeOf(out);
  if (!node) return Fail(EBADF);  // every file the run writes lives in memory
  if (!inOffset && !NodeOf(in) && !State().appending.count(out)) {
    ssize_t noted = NoteCopy(c, in, out, *node, size);
    if (noted >= 0 || errno != 0) return noted;
  }
  if (Materialize(c, *node) != 0) return -1;
  off_t from = c.below->lseek(*c.below, out, 0, SEEK_CUR);
  ssize_t n = c.below->copyFileRange(*c.below, in, inOffset, out, size);
  if (n > 0 && from >= 0 && State().appending.count(out)) {
    std::string bytes(static_cast<size_t>(n), '\0');
    ssize_t got = c.below->pread(*c.below, out, bytes.data(), bytes.size(), from);
    ShowWritten(*node, std::string_view(bytes).substr(0, got > 0 ? static_cast<size_t>(got) : 0));
  }
  return n;
}

ssize_t Write(C c, int fd, const void* data, size_t size) {
  if (Node* node = NodeOf(fd); node && Materialize(c, *node) != 0) return -1;
  ssize_t n = c.below->write(*c.below, fd, data, size);
  if (Node* node = NodeOf(fd); node && n > 0 && State().appending.count(fd))
    ShowWritten(*node, std::string_view(static_cast<const char*>(data), static_cast<size_t>(n)));
  return n;
}

ssize_t Read(C c, int fd, void* data, size_t size) {
  Node* node = NodeOf(fd);
  if (!node || node->backing < 0) return c.below->read(*c.below, fd, data, size);
  off_t at = c.below->lseek(*c.below, fd, 0, SEEK_CUR);
  ssize_t n = at < 0 ? -1 : ReadNode(c, *node, data, size, at);
  if (n > 0) c.below->lseek(*c.below, fd, at + n, SEEK_SET);
  return n;
}

ssize_t Pread(C c, int fd, void* data, size_t size, off_t offset) {
  Node* node = NodeOf(fd);
  return node ? ReadNode(c, *node, data, size, offset) : c.below->pread(*c.below, fd, data, size, offset);
}

// A copy's bytes are not in its memory file: it is read, not mapped.
void* Mmap(C c, size_t size, int protection, int flags, int fd) {
  Node* node = NodeOf(fd);
  if (node && node->backing >= 0) {
    errno = ENODEV;
    return MAP_FAILED;
  }
  return c.below->mmap(*c.below, size, protection, flags, fd);
}

int Ftruncate(C c, int fd, off_t length) {
  Node* node = NodeOf(fd);
  if (node && Materialize(c, *node) != 0) return -1;
  return c.below->ftruncate(*c.below, fd, length);
}

// Only the files in memory change; nothing reaches the disk, so nothing needs syncing.
int Synced(C, int) { return 0; }

// A descriptor of a file on disk is only ever open for reading here: its modes and times stay
// as they are, and the run goes on as if they had been set.
int Fchmod(C c, int fd, mode_t mode) { return NodeOf(fd) ? c.below->fchmod(*c.below, fd, mode) : 0; }

int Futimens(C c, int fd, const struct timespec times[2]) {
  Node* node = NodeOf(fd);
  if (!node) return 0;
  node->copy = true;
  return c.below->futimens(*c.below, fd, times);
}

// Whether some process holds an flock on the file open as `fd`, as /proc/locks lists them
// ("1: FLOCK  ADVISORY  WRITE 4242 fe:00:1234 0 EOF"; a waiter's line has "->"). -1 when the
// list cannot be read.
int FlockHeld(C c, int fd) {
  struct stat st;
  if (c.below->fstat(*c.below, fd, &st) != 0) return -1;
  int locks = c.below->openat(*c.below, AT_FDCWD, "/proc/locks", O_RDONLY | O_CLOEXEC, 0);
  if (locks < 0) return -1;
  std::string list = BytesOf(c, locks);
  c.below->close(*c.below, locks);
  char id[64];
  std::snprintf(id, sizeof id, " %02x:%02x:%llu ", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  for (const std::string& line : LinesOf(list))
    if (line.find(" FLOCK ") != std::string::npos && line.find("->") == std::string::npos &&
        line.find(id) != std::string::npos)
      return 1;
  return 0;
}

// A lock on a file on disk is only looked at, never taken: a live run's lock is respected, and
// this run never keeps another from starting or from taking over a stale file. Where the list
// of locks cannot be read or does not hold other hosts' locks (a file system several hosts
// share, which may also refuse locks), the lock is taken and given back at once.
int Flock(C c, int fd, int operation) {
  if (NodeOf(fd)) return c.below->flock(*c.below, fd, operation);
  if (operation & LOCK_UN) return 0;
  int held = SharedByHosts(*c.below, fd) ? -1 : FlockHeld(c, fd);
  if (held > 0) return Fail(EWOULDBLOCK);
  if (held == 0) return 0;
  if (c.below->flock(*c.below, fd, operation | LOCK_NB) != 0) return -1;
  c.below->flock(*c.below, fd, LOCK_UN);
  return 0;
}

int Fstat(C c, int fd, struct stat* st) {
  Node* node = NodeOf(fd);
  return node ? StatOfNode(c, *node, st) : c.below->fstat(*c.below, fd, st);
}

int Fstatat(C c, int dirfd, const char* path, struct stat* st, int flags) {
  Entry* entry = Touched(c, dirfd, path);
  if (!entry) return c.below->fstatat(*c.below, dirfd, path, st, flags);
  if (entry->kind == Entry::Kind::Gone) return Fail(ENOENT);
  if (entry->kind == Entry::Kind::Host)
    return c.below->fstatat(*c.below, AT_FDCWD, entry->hostPath.c_str(), st, flags);
  return StatOfNode(c, *entry->node, st);
}

ssize_t Readlink(C c, const char* path, char* target, size_t size) {
  Entry* entry = Touched(c, AT_FDCWD, path);
  if (!entry) return c.below->readlink(*c.below, path, target, size);
  if (entry->kind == Entry::Kind::Host) return c.below->readlink(*c.below, entry->hostPath.c_str(), target, size);
  return Fail(entry->kind == Entry::Kind::Gone ? ENOENT : EINVAL);
}

char* Realpath(C c, const char* path, char* resolved) {
  std::string key = Key(c, AT_FDCWD, path);
  Entry* entry = key.empty() ? nullptr : Find(key);
  if (!entry) return c.below->realpath(*c.below, path, resolved);
  if (entry->kind == Entry::Kind::Gone || key.size() >= PATH_MAX) {
    errno = entry->kind == Entry::Kind::Gone ? ENOENT : ENAMETOOLONG;
    return nullptr;
  }
  char* into = resolved ? resolved : static_cast<char*>(std::malloc(PATH_MAX));
  if (into) std::memcpy(into, key.c_str(), key.size() + 1);
  return into;
}

int Faccessat(C c, int dirfd, const char* path, int mode, int flags) {
  Entry* entry = Touched(c, dirfd, path);
  if (!entry) return c.below->faccessat(*c.below, dirfd, path, mode, flags);
  if (entry->kind == Entry::Kind::Gone) return Fail(ENOENT);
  if (entry->kind == Entry::Kind::Host)
    return c.below->faccessat(*c.below, AT_FDCWD, entry->hostPath.c_str(), mode, flags);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Names.

// A name may change in `directory` as the host would let it.
int DirectoryWritable(C c, const std::string& directory) {
  return c.below->faccessat(*c.below, AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS);
}

dev_t DeviceOf(C c, const std::string& directory) {
  struct stat st;
  return c.below->fstatat(*c.below, AT_FDCWD, directory.c_str(), &st, 0) == 0 ? st.st_dev : 0;
}

void Forget(Entry& entry) {
  if (entry.kind == Entry::Kind::Made && entry.node->links > 0) --entry.node->links;
}

int Unlink(C c, const char* path) {
  CloseReleased(c);
  std::string key = Key(c, AT_FDCWD, path);
  if (key.empty()) return c.below->unlink(*c.below, path);
  Entry entry;
  if (!Look(c, key, entry)) return -1;
  struct stat st;
  if (entry.kind == Entry::Kind::Host &&
      c.below->fstatat(*c.below, AT_FDCWD, entry.hostPath.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISDIR(st.st_mode))
    return Fail(EISDIR);
  if (DirectoryWritable(c, DirectoryOf(key)) != 0) return -1;
  Forget(entry);
  State().entries[key] = Entry{};
  return 0;
}

// Gives `from`'s file the name `to` too, the old name kept (link) or not (rename).
int Name(C c, const char* from, const char* to, bool replace, bool keepOld) {
  CloseReleased(c);
  std::string fromKey = Key(c, AT_FDCWD, from);
  std::string toKey = Key(c, AT_FDCWD, to);
  if (fromKey.empty() || toKey.empty()) return Fail(EISDIR);
  Entry source;
  if (!Look(c, fromKey, source)) return -1;
  Entry target;
  bool taken = Look(c, toKey, target);
  if (taken && !replace) return Fail(EEXIST);
  if (DeviceOf(c, DirectoryOf(fromKey)) != DeviceOf(c, DirectoryOf(toKey))) return Fail(EXDEV);
  if (DirectoryWritable(c, DirectoryOf(fromKey)) != 0 || DirectoryWritable(c, DirectoryOf(toKey)) != 0)
    return -1;
  if (fromKey == toKey) return 0;
  if (source.kind == Entry::Kind::Made) {
    Node& node = *source.node;
    node.name = toKey;
    // A file put in place in one step: over another, or from a scratch name of the run's own.
    if (!node.copy && (replace || Hidden(fromKey))) ShowReplacement(c, node, taken ? target : Entry{});
    if (keepOld) ++node.links;
  }
  if (taken) Forget(target);
  State().entries[toKey] = source;
  if (!keepOld) State().entries[fromKey] = Entry{};
  return 0;
}

int Rename(C c, const char* from, const char* to) { return Name(c, from, to, true, false); }
int RenameNoReplace(C c, const char* from, const char* to) { return Name(c, from, to, false, false); }
int Link(C c, const char* from, const char* to) { return Name(c, from, to, false, true); }

// ---------------------------------------------------------------------------------------------
// Directories.

struct dirent EntryNamed(C c, const std::string& name, const Entry& entry) {
  struct dirent d{};
  d.d_type = DT_REG;
  if (entry.kind == Entry::Kind::Made) {
    d.d_ino = entry.node->inode;
  } else {
    struct stat st;
    if (c.below->fstatat(*c.below, AT_FDCWD, entry.hostPath.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      d.d_ino = st.st_ino;
      if (!S_ISREG(st.st_mode)) d.d_type = DT_UNKNOWN;
    }
  }
  std::strncpy(d.d_name, name.c_str(), sizeof d.d_name - 1);
  return d;
}

DIR* Opendir(C c, const char* path) {
  DIR* directory = c.below->opendir(*c.below, path);
  if (!directory) return nullptr;
  std::string full = std::string(path).starts_with('/') ? std::string(path)
                                                         : WorkingDirectory(c) + "/" + path;
  std::string prefix = RealDirectory(c, full);
  if (prefix != "/") prefix += "/";
  Listing listing;
  for (auto it = State().entries.lower_bound(prefix);
       it != State().entries.end() && it->first.starts_with(prefix); ++it) {
    std::string name = it->first.substr(prefix.size());
    if (name.find('/') != std::string::npos) continue;
    listing.hidden.insert(name);
    if (it->second.kind != Entry::Kind::Gone) listing.added.push_back(EntryNamed(c, name, it->second));
  }
  State().listings[directory] = std::move(listing);
  return directory;
}

struct dirent* Readdir(C c, DIR* directory) {
  auto it = State().listings.find(directory);
  if (it == State().listings.end()) return c.below->readdir(*c.below, directory);
  Listing& listing = it->second;
  while (struct dirent* e = c.below->readdir(*c.below, directory))
    if (!listing.hidden.count(e->d_name)) return e;
  if (listing.next < listing.added.size()) return &listing.added[listing.next++];
  return nullptr;
}

int Closedir(C c, DIR* directory) {
  State().listings.erase(directory);
  return c.below->closedir(*c.below, directory);
}

}  // namespace

HostCalls DryRunLayer(const HostCalls& below) {
  DryRunState& state = State();
  state = DryRunState{};
  // An earlier run's memory files were made by its own stack: left to it.
  state.released.clear();
  state.umask = below.umask(below, 0);
  below.umask(below, state.umask);
  HostCalls layer = PassingOn(below, &state);
  layer.openat = Openat;
  layer.close = Close;
  layer.write = Write;
  layer.copyFileRange = CopyFileRange;
  layer.read = Read;
  layer.pread = Pread;
  layer.mmap = Mmap;
  layer.ftruncate = Ftruncate;
  layer.fsync = layer.fdatasync = layer.syncfs = Synced;
  layer.fchmod = Fchmod;
  layer.futimens = Futimens;
  layer.flock = Flock;
  layer.fstat = Fstat;
  layer.fstatat = Fstatat;
  layer.readlink = Readlink;
  layer.realpath = Realpath;
  layer.faccessat = Faccessat;
  layer.unlink = Unlink;
  layer.rename = Rename;
  layer.renameNoReplace = RenameNoReplace;
  layer.link = Link;
  layer.opendir = Opendir;
  layer.readdir = Readdir;
  layer.closedir = Closedir;
  return layer;
}

std::string DryRunMarked(std::string_view text) {
  if (State().showingFileLine) {
    std::string line = State().atLineStart ? std::string(text) : "\n" + std::string(text);
    State().atLineStart = true;
    return line;
  }
  std::string marked;
  for (char ch : text) {
    if (State().atLineStart) marked += ch == '\n' ? std::string(kMark) + ":" : std::string(kMark) + ": ";
    marked += ch;
    State().atLineStart = ch == '\n';
  }
  return marked;
}

}  // namespace skav::platform
