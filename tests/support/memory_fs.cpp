// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/memory_fs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "platform/host_calls.h"
#include "platform/host_layers.h"

namespace skav::test {

namespace {

using platform::HostCalls;
using C = const HostCalls&;

// Keeps a small file system in memory and offers it as a complete table of host calls. Nodes are
// keyed by inode number; directories map names to inodes, and descriptors refer to inodes too, so
// a file lives on while either a name or a descriptor holds it. Path calls resolve through Parent
// and Entry, descriptor calls through Open, and both end at a node in the shared state.
// UseMemoryFs must come first, as it makes the root and stacks the table; the Memory functions
// then set up and inspect the same nodes without adding to the call log.
struct Node {
  mode_t mode = S_IFREG | 0644;
  dev_t device = 1;
  ino_t inode = 0;
  nlink_t links = 0;
  std::string bytes;                      // of a regular file
  std::map<std::string, ino_t> entries;   // of a directory, without . and ..
  ino_t parent = 0;                       // of a directory
  struct timespec accessed {}, modified {}, changed {};
  bool otherWriter = false;               // another process holds it open for writing
  uid_t owner = 0;
  gid_t group = 0;
};

// Each open gets its own record, so two descriptors on one inode share the bytes but not the
// offset or the flags.
struct OpenFile {
  ino_t inode = 0;
  int flags = 0;
  off_t offset = 0;
};

// The names are a snapshot taken by Opendir, so entries made or removed during a walk do not
// disturb it. The single entry is reused: what Readdir returns holds until the next read of the
// same stream.
struct DirStream {
  std::vector<std::pair<std::string, unsigned char>> names;
  size_t next = 0;
  struct dirent entry {};
};

struct MemoryFs {
  std::map<ino_t, Node> nodes;
  // 1 is the root, and 0 stands for "no parent", so new nodes start at 2.
  ino_t nextInode = 2;
  std::map<int, OpenFile> files;
  // Lies above 2, the descriptors Write hands to the host. Numbers are not reused, nor reset by
  // UseMemoryFs, so a closed descriptor stays invalid.
  int nextFd = 100;
  std::map<DIR*, std::unique_ptr<DirStream>> directories;
  std::vector<std::string> calls;
  uid_t user = 0;  // the user the process runs as, owner of what it makes
  mode_t umask = 022;
  HostCalls table;
};
MemoryFs fs;

struct timespec Now() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

// Needs UseMemoryFs to have run: on an empty map the subscript would create a default node, which
// is a regular file and not a directory.
Node& Root() { return fs.nodes[1]; }

// The new node has no name and a link count of 0; the caller enters it in a directory and sets the
// count. References to other nodes stay valid, because inserting into a std::map does not move its
// elements.
Node& Make(mode_t mode, dev_t device) {
  Node& node = fs.nodes[fs.nextInode];
  node.inode = fs.nextInode++;
  node.mode = mode;
  node.device = device;
  node.owner = fs.user;
  node.accessed = node.modified = node.changed = Now();
  return node;
}

void Touch(Node& node) { node.modified = node.changed = Now(); }

// Splits at slashes and skips empty pieces: "/a//b/" gives "a" and "b", and "/" gives nothing.
// Whether the path was absolute or ended in a slash is lost, so callers look at the first
// character themselves.
std::vector<std::string> Parts(const std::string& path) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (at < path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    if (slash > at) parts.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  return parts;
}

constexpr int kMostLinks = 40;  // as Linux: more on one path is ELOOP

// Declared ahead because Entry and ParentFrom call each other: following a link means resolving
// its target as a path.
Node* ParentFrom(Node* dir, const std::string& path, std::string& name, int& links);

// The node that `name` names in `dir`, with a symbolic link followed when `follow` is set;
// nullptr with errno set when there is none.
Node* Entry(Node* dir, const std::string& name, bool follow, int& links) {
  if (name == ".") return dir;
  // The root's parent is 0, so ".." there stays at the root.
  if (name == "..") return dir->parent ? &fs.nodes[dir->parent] : dir;
  auto it = dir->entries.find(name);
  if (it == dir->entries.end()) {
    errno = ENOENT;
    return nullptr;
  }
  Node* node = &fs.nodes[it->second];
  if (!follow || !S_ISLNK(node->mode)) return node;
  // The counter is passed by reference through the recursion, so links nested in links add up and
  // a loop ends: the 40th link is still followed, the 41st fails.
  if (++links > kMostLinks) {
    errno = ELOOP;
    return nullptr;
  }
  std::string target = node->bytes;
  std::string last;
  // A relative target starts at the directory that holds the link. For /a/l with target "b", the
  // holder is /a and the last part "b", so the result is /a/b.
  Node* holder = ParentFrom(dir, target, last, links);
  return holder ? Entry(holder, last, true, links) : nullptr;
}

// The directory that holds the last component of `path`, and that component; nullptr with
// errno set when a directory on the way is missing. Links on the way are followed; a relative
// path starts at `dir`.
Node* ParentFrom(Node* dir, const std::string& path, std::string& name, int& links) {
  if (path.starts_with('/')) dir = &Root();
  std::vector<std::string> parts = Parts(path);
  // A path without components, such as "/", yields the name ".", which Entry resolves to the
  // directory itself.
  name = parts.empty() ? "." : parts.back();
  if (!parts.empty()) parts.pop_back();
  for (const std::string& part : parts) {
    if (!S_ISDIR(dir->mode)) {
      errno = ENOTDIR;
      return nullptr;
    }
    dir = Entry(dir, part, true, links);
    if (!dir) return nullptr;
  }
  if (!S_ISDIR(dir->mode)) {
    errno = ENOTDIR;
    return nullptr;
  }
  return dir;
}

// The same for a path relative to `dirfd`'s directory or the root (the working directory).
Node* Parent(int dirfd, const std::string& path, std::string& name) {
  // The working directory is always the root, which agrees with what Getcwd reports.
  Node* dir = &Root();
  if (!path.starts_with('/') && dirfd != AT_FDCWD) {
    auto open = fs.files.find(dirfd);
    if (open == fs.files.end()) {
      errno = EBADF;
      return nullptr;
    }
    dir = &fs.nodes[open->second.inode];
  }
  int links = 0;
  return ParentFrom(dir, path, name, links);
}

// What `path` names; a link at its end is followed unless `follow` is false.
Node* Find(int dirfd, const std::string& path, bool follow = true) {
  std::string name;
  Node* dir = Parent(dirfd, path, name);
  int links = 0;
  return dir ? Entry(dir, name, follow, links) : nullptr;
}

// Fields not set here, such as the block count, are zero. A symbolic link keeps its target in
// bytes, so its size is the length of the target; a directory's size is 0.
void Fill(const Node& node, struct stat* st) {
  std::memset(st, 0, sizeof *st);
  st->st_dev = node.device;
  st->st_ino = node.inode;
  st->st_mode = node.mode;
  st->st_nlink = node.links;
  st->st_uid = node.owner;
  st->st_gid = node.group;
  st->st_size = static_cast<off_t>(node.bytes.size());
  st->st_blksize = 4096;
  st->st_atim = node.accessed;
  st->st_mtim = node.modified;
  st->st_ctim = node.changed;
}

// Erases a node once it has neither a link nor a descriptor. Callers lower the link count or
// remove the descriptor first, or the node would count as still held. A reference to the node must
// not be used afterwards.
void Drop(ino_t inode) {
  Node& node = fs.nodes[inode];
  if (node.links > 0) return;
  for (const auto& [fd, open] : fs.files)
    if (open.inode == inode) return;
  fs.nodes.erase(inode);
}

// The pointer is good until that descriptor is closed; opening others does not move it.
OpenFile* Open(int fd) {
  auto it = fs.files.find(fd);
  if (it == fs.files.end()) {
    errno = EBADF;
    return nullptr;
  }
  return &it->second;
}

// The caller's own descriptor is left out, so that holding the file open for writing itself does
// not count. The otherWriter mark stands in for a process that has no descriptor here.
bool WritingElsewhere(ino_t inode, int except) {
  if (fs.nodes[inode].otherWriter) return true;
  for (const auto& [fd, open] : fs.files)
    if (fd != except && open.inode == inode && (open.flags & O_ACCMODE) != O_RDONLY) return true;
  return false;
}

void Log(const char* name) { fs.calls.emplace_back(name); }

constexpr char kOwnDescriptors[] = "/proc/self/fd/";

// A second open of a file open as /proc/self/fd/<n>, as Linux offers it: an offset of its own.
int OpenedAgain(const char* path, int flags) {
  OpenFile* open = Open(std::atoi(path + std::strlen(kOwnDescriptors)));
  if (!open) {
    // Replaces the EBADF that Open has set: here the number is part of a path, so an unknown one
    // is a missing file.
    errno = ENOENT;
    return -1;
  }
  int fd = fs.nextFd++;
  // Goes by inode, not by name, so a file that was unlinked or never had a name can be opened
  // again this way.
  fs.files[fd] = OpenFile{open->inode, flags, 0};
  return fd;
}

int Openat(C, int dirfd, const char* path, int flags, mode_t mode) {
  Log("openat");
  // Compared as text before any lookup, since these names have no nodes in the tree.
  if (std::strncmp(path, kOwnDescriptors, std::strlen(kOwnDescriptors)) == 0)
    return OpenedAgain(path, flags);
  std::string name;
  Node* dir = Parent(dirfd, path, name);
  if (!dir) return -1;
  int links = 0;
  // The last component is looked up without following it, so that O_EXCL and O_NOFOLLOW below see
  // the link itself.
  Node* node = Entry(dir, name, false, links);
  if (node && (flags & O_CREAT) && (flags & O_EXCL)) {
    errno = EEXIST;  // also a link, never followed
    return -1;
  }
  // A link at the end is followed, also to a name it would create; O_NOFOLLOW refuses it.
  while (node && S_ISLNK(node->mode)) {
    if ((flags & O_NOFOLLOW) || ++links > kMostLinks) {
      errno = ELOOP;
      return -1;
    }
    std::string target = node->bytes;
    // Moves both dir and name on to the target, so a creation below happens where the link points:
    // opening /l, a link to /d/new, with O_CREAT makes "new" in /d and leaves the link alone.
    dir = ParentFrom(dir, target, name, links);
    if (!dir) return -1;
    node = Entry(dir, name, false, links);
  }
  if (!node) {
    if (!(flags & O_CREAT)) {
      errno = ENOENT;
      return -1;
    }
    // The new file takes the device of its directory, which is what later makes moves between
    // devices fail. The mode is used as asked, without the umask.
    Node& made = Make(S_IFREG | (mode & 07777), dir->device);
    made.links = 1;
    dir->entries[name] = made.inode;
    Touch(*dir);
    node = &made;
  }
  if ((flags & O_DIRECTORY) && !S_ISDIR(node->mode)) {
    errno = ENOTDIR;
    return -1;
  }
  if (S_ISDIR(node->mode) && (flags & O_ACCMODE) != O_RDONLY) {
    errno = EISDIR;
    return -1;
  }
  if (S_ISFIFO(node->mode) && !(flags & O_NONBLOCK)) {
    errno = EINTR;  // a FIFO opened without O_NONBLOCK would wait for ever
    return -1;
  }
  if ((flags & O_TRUNC) && S_ISREG(node->mode)) {
    node->bytes.clear();
    Touch(*node);
  }
  int fd = fs.nextFd++;
  fs.files[fd] = OpenFile{node->inode, flags, 0};
  return fd;
}

int Close(C, int fd) {
  Log("close");
  OpenFile* open = Open(fd);
  if (!open) return -1;
  // Copied first, because erasing the descriptor destroys the record that open points to.
  ino_t inode = open->inode;
  fs.files.erase(fd);
  Drop(inode);
  return 0;
}

ssize_t ReadAt(OpenFile& open, void* data, size_t size, off_t offset) {
  const std::string& bytes = fs.nodes[open.inode].bytes;
  // At or past the end there is nothing to read, and the subtraction below must not go under zero.
  // With 10 bytes and offset 8, a read of 4096 returns 2.
  if (offset >= static_cast<off_t>(bytes.size())) return 0;
  size_t n = std::min(size, bytes.size() - static_cast<size_t>(offset));
  std::memcpy(data, bytes.data() + offset, n);
  return static_cast<ssize_t>(n);
}

ssize_t Read(C, int fd, void* data, size_t size) {
  Log("read");
  OpenFile* open = Open(fd);
  if (!open) return -1;
  ssize_t n = ReadAt(*open, data, size, open->offset);
  if (n > 0) open->offset += n;
  return n;
}

ssize_t Pread(C, int fd, void* data, size_t size, off_t offset) {
  Log("pread");
  OpenFile* open = Open(fd);
  return open ? ReadAt(*open, data, size, offset) : -1;
}

ssize_t WriteAt(OpenFile& open, const void* data, size_t size) {
  Node& node = fs.nodes[open.inode];
  // In append mode the offset moves to the current end before each write, so bytes added through
  // another descriptor are not overwritten.
  if (open.flags & O_APPEND) open.offset = static_cast<off_t>(node.bytes.size());
  size_t at = static_cast<size_t>(open.offset);
  // Resizing fills a gap with zero bytes: with 3 bytes in the file and the offset at 5, writing 2
  // bytes gives 7, of which numbers 3 and 4 are zero.
  if (node.bytes.size() < at + size) node.bytes.resize(at + size);
  std::memcpy(node.bytes.data() + at, data, size);
  open.offset += static_cast<off_t>(size);
  Touch(node);
  return static_cast<ssize_t>(size);
}

ssize_t Write(C, int fd, const void* data, size_t size) {
  Log("write");
  // Standard output and error stay real, so that messages still appear; these numbers are never in
  // the table of open files.
  if (fd <= 2) return ::write(fd, data, size);
  OpenFile* open = Open(fd);
  if (!open) return -1;
  if ((open->flags & O_ACCMODE) == O_RDONLY) {
    errno = EBADF;
    return -1;
  }
  return WriteAt(*open, data, size);
}

off_t Lseek(C, int fd, off_t offset, int whence) {
  Log("lseek");
  OpenFile* open = Open(fd);
  if (!open) return -1;
  off_t base = whence == SEEK_SET ? 0
               : whence == SEEK_CUR ? open->offset
                                    : static_cast<off_t>(fs.nodes[open->inode].bytes.size());
  open->offset = base + offset;
  return open->offset;
}

// Cuts the bytes or extends them with zeros, and leaves the offsets of open descriptors where they
// are.
int Ftruncate(C, int fd, off_t length) {
  Log("ftruncate");
  OpenFile* open = Open(fd);
  if (!open) return -1;
  Node& node = fs.nodes[open->inode];
  node.bytes.resize(static_cast<size_t>(length));
  Touch(node);
  return 0;
}

ssize_t CopyFileRange(C, int in, off_t* inOffset, int out, size_t size) {
  Log("copyFileRange");
  OpenFile* from = Open(in);
  OpenFile* to = Open(out);
  if (!from || !to) return -1;
  // Refused between devices, as link and rename are in Move, so a caller's fallback for EXDEV can
  // be exercised.
  if (fs.nodes[from->inode].device != fs.nodes[to->inode].device) {
    errno = EXDEV;
    return -1;
  }
  // A reference, so the advance below lands either in the caller's variable or in the source
  // descriptor's own offset, never in both.
  off_t& offset = inOffset ? *inOffset : from->offset;
  // At most 1 MiB goes per call: a request for 3 MiB returns 1048576, and the caller has to go on
  // until it gets 0. The copy in between also keeps the source bytes valid when both descriptors
  // name the same file and WriteAt resizes it.
  std::string chunk(std::min<size_t>(size, 1 << 20), '\0');
  ssize_t n = ReadAt(*from, chunk.data(), chunk.size(), offset);
  if (n <= 0) return n;
  offset += n;
  return WriteAt(*to, chunk.data(), static_cast<size_t>(n));
}

// Serves fsync, fdatasync and syncfs, and logs the one name "sync" for them. There is nothing to
// flush, but its place in the log shows whether data was synced before a rename.
int Sync(C, int fd) {
  Log("sync");
  return Open(fd) ? 0 : -1;
}

int Fchmod(C, int fd, mode_t mode) {
  Log("fchmod");
  OpenFile* open = Open(fd);
  if (!open) return -1;
  Node& node = fs.nodes[open->inode];
  // The file type bits stay and the permission bits are replaced: 0100644 with mode 0600 becomes
  // 0100600.
  node.mode = (node.mode & S_IFMT) | (mode & 07777);
  return 0;
}

int Futimens(C, int fd, const struct timespec times[2]) {
  Log("futimens");
  OpenFile* open = Open(fd);
  if (!open) return -1;
  Node& node = fs.nodes[open->inode];
  // UTIME_OMIT leaves a time alone and UTIME_NOW takes the clock; other values are stored as
  // given. The array is read at once, so it must not be null.
  if (times[0].tv_nsec != UTIME_OMIT) node.accessed = times[0].tv_nsec == UTIME_NOW ? Now() : times[0];
  if (times[1].tv_nsec != UTIME_OMIT) node.modified = times[1].tv_nsec == UTIME_NOW ? Now() : times[1];
  node.changed = Now();
  return 0;
}

int Fcntl(C, int fd, int command, long argument) {
  Log("fcntl");
  OpenFile* open = Open(fd);
  if (!open) return -1;
  switch (command) {
    case F_GETFL: return open->flags;
    // The access mode chosen at open stays; the other flags are replaced, not added to.
    case F_SETFL: open->flags = (open->flags & O_ACCMODE) | static_cast<int>(argument); return 0;
#ifdef F_SETLEASE
    case F_SETLEASE:
      // A read lease is refused while another descriptor, or a process marked by MemoryWriter, has
      // the file open for writing. Otherwise the request succeeds, but no lease is recorded, so a
      // later writer does not break one.
      if (argument == F_RDLCK && WritingElsewhere(open->inode, fd)) {
        errno = EAGAIN;
        return -1;
      }
      return 0;
#endif
    default: errno = EINVAL; return -1;
  }
}

// A lock is granted on any open descriptor and not remembered, so two descriptors never conflict.
int Flock(C, int fd, int) {
  Log("flock");
  return Open(fd) ? 0 : -1;
}

void* Mmap(C, size_t, int, int, int) {
  Log("mmap");
  errno = ENODEV;  // read block by block instead
  return MAP_FAILED;
}

// A regular file in no directory, dropped with its last descriptor.
int MemfdCreate(C, const char*, unsigned) {
  Log("memfdCreate");
  // The link count stays 0, so the Drop in Close removes the node.
  Node& made = Make(S_IFREG | 0777, 1);
  int fd = fs.nextFd++;
  fs.files[fd] = OpenFile{made.inode, O_RDWR, 0};
  return fd;
}

int Munmap(C, void*, size_t) {
  Log("munmap");
  return 0;
}

int Fstat(C, int fd, struct stat* st) {
  Log("fstat");
  OpenFile* open = Open(fd);
  if (!open) return -1;
  Fill(fs.nodes[open->inode], st);
  return 0;
}

int Fstatat(C, int dirfd, const char* path, struct stat* st, int flags) {
  Log("fstatat");
  Node* node = Find(dirfd, path, (flags & AT_SYMLINK_NOFOLLOW) == 0);
  if (!node) return -1;
  Fill(*node, st);
  return 0;
}

ssize_t Readlink(C, const char* path, char* target, size_t size) {
  Log("readlink");
  Node* node = Find(AT_FDCWD, path, false);
  if (!node) return -1;
  if (!S_ISLNK(node->mode)) {
    errno = EINVAL;
    return -1;
  }
  // As with the host call, a long target is cut to the buffer and no terminating zero is written;
  // the result is the number of bytes.
  size_t n = std::min(size, node->bytes.size());
  std::memcpy(target, node->bytes.data(), n);
  return static_cast<ssize_t>(n);
}

// The path spelled from the root, every link on the way replaced by what it names.
char* Realpath(C, const char* path, char* resolved) {
  Log("realpath");
  // Settles first that the whole path exists, with errno set if it does not; the loop below then
  // only has to spell it.
  if (!Find(AT_FDCWD, path)) return nullptr;
  std::vector<std::string> done;
  std::vector<std::string> left = Parts(path);
  // Reversed so that the next component is at the back, where a link's target can be pushed in
  // front of the rest. For /a/l/x with l a link to "../b", done holds "a" when l is met; left
  // becomes x, b, ".."; the ".." removes "a", and the result is /b/x.
  std::reverse(left.begin(), left.end());
  int links = 0;
  while (!left.empty()) {
    std::string part = left.back();
    left.pop_back();
    if (part == ".") continue;
    if (part == "..") {
      if (!done.empty()) done.pop_back();
      continue;
    }
    std::string here;
    for (const std::string& d : done) here += "/" + d;
    Node* node = Find(AT_FDCWD, here + "/" + part, false);
    if (node && S_ISLNK(node->mode)) {
      if (++links > kMostLinks) {
        errno = ELOOP;
        return nullptr;
      }
      // An absolute target starts again from the root. A relative one goes on from done, which
      // holds the link's directory and not the link.
      if (node->bytes.starts_with('/')) done.clear();
      std::vector<std::string> target = Parts(node->bytes);
      left.insert(left.end(), target.rbegin(), target.rend());
      continue;
    }
    done.push_back(part);
  }
  std::string result;
  for (const std::string& d : done) result += "/" + d;
  if (result.empty()) result = "/";
  // The buffer must have room for PATH_MAX bytes, as strncpy fills the rest with zeros.
  std::strncpy(resolved, result.c_str(), PATH_MAX - 1);
  resolved[PATH_MAX - 1] = '\0';
  return resolved;
}

char* Getcwd(C, char* buffer, size_t size) {
  Log("getcwd");
  // "/" and its terminating zero need two bytes.
  if (size < 2) return nullptr;
  std::strcpy(buffer, "/");
  return buffer;
}

int Faccessat(C, int dirfd, const char* path, int, int) {
  Log("faccessat");
  return Find(dirfd, path) ? 0 : -1;  // everyone may do everything
}

int Fstatfs(C, int fd, struct statfs* st) {
  Log("fstatfs");
  if (!Open(fd)) return -1;
  std::memset(st, 0, sizeof *st);
  st->f_type = 0xEF53;  // a local file system of this host
  return 0;
}

int Kill(C, pid_t pid, int signal) {
  Log("kill");
  // Goes to the host, as process numbers here are real ones; signal 0 therefore tests for a real
  // process.
  return ::kill(pid, signal);
}

int Unlink(C, const char* path) {
  Log("unlink");
  std::string name;
  Node* dir = Parent(AT_FDCWD, path, name);
  if (!dir) return -1;
  // The name is looked up in the directory itself, so a symbolic link is removed and not what it
  // points to.
  auto it = dir->entries.find(name);
  if (it == dir->entries.end()) {
    errno = ENOENT;
    return -1;
  }
  ino_t inode = it->second;
  if (S_ISDIR(fs.nodes[inode].mode)) {
    errno = EISDIR;
    return -1;
  }
  dir->entries.erase(it);
  Touch(*dir);
  --fs.nodes[inode].links;
  fs.nodes[inode].changed = Now();
  // Comes after the count is lowered. A file still open keeps its node until Close drops it.
  Drop(inode);
  return 0;
}

// Does the work of rename, renameNoReplace and link, which differ in two answers: whether an
// existing target may be replaced, and whether the old name stays. Neither name is followed when
// it is a symbolic link.
int Move(const char* from, const char* to, bool replace, bool keepSource) {
  std::string fromName, toName;
  Node* fromDir = Parent(AT_FDCWD, from, fromName);
  if (!fromDir) return -1;
  auto source = fromDir->entries.find(fromName);
  if (source == fromDir->entries.end()) {
    errno = ENOENT;
    return -1;
  }
  ino_t inode = source->second;
  Node* toDir = Parent(AT_FDCWD, to, toName);
  if (!toDir) return -1;
  if (toDir->device != fs.nodes[inode].device) {
    errno = EXDEV;
    return -1;
  }
  auto target = toDir->entries.find(toName);
  if (target != toDir->entries.end()) {
    if (!replace) {
      errno = EEXIST;
      return -1;
    }
    // Two names of the same file: POSIX has rename do nothing and succeed, so both names stay.
    if (target->second == inode) return 0;
    ino_t old = target->second;
    toDir->entries.erase(target);
    --fs.nodes[old].links;
    // Descriptors open on the replaced file keep its node and its old bytes.
    Drop(old);
  }
  toDir->entries[toName] = inode;
  Touch(*toDir);
  if (keepSource) {
    // A link adds a name, so the count rises. A move adds one and removes one, so the count stays
    // the same.
    ++fs.nodes[inode].links;
  } else {
    fromDir->entries.erase(fromName);
    Touch(*fromDir);
  }
  fs.nodes[inode].changed = Now();
  return 0;
}

int Rename(C, const char* from, const char* to) {
  Log("rename");
  return Move(from, to, true, false);
}

int RenameNoReplace(C, const char* from, const char* to) {
  Log("renameNoReplace");
  return Move(from, to, false, false);
}

int Link(C, const char* from, const char* to) {
  Log("link");
  return Move(from, to, false, true);
}

DIR* Opendir(C, const char* path) {
  Log("opendir");
  Node* node = Find(AT_FDCWD, path);
  if (!node) return nullptr;
  if (!S_ISDIR(node->mode)) {
    errno = ENOTDIR;
    return nullptr;
  }
  auto stream = std::make_unique<DirStream>();
  // Put in by hand, because a node's entries leave these two out.
  stream->names = {{".", DT_DIR}, {"..", DT_DIR}};
  for (const auto& [name, inode] : node->entries) {
    mode_t mode = fs.nodes[inode].mode;
    unsigned char type = S_ISDIR(mode) ? DT_DIR : S_ISREG(mode) ? DT_REG : S_ISLNK(mode) ? DT_LNK : DT_FIFO;
    stream->names.emplace_back(name, type);
  }
  // The handle is just the stream's address, used as a key. The C library's own directory
  // functions must not be given it.
  DIR* handle = reinterpret_cast<DIR*>(stream.get());
  fs.directories[handle] = std::move(stream);
  return handle;
}

struct dirent* Readdir(C, DIR* directory) {
  Log("readdir");
  // A handle that is not open makes at() throw std::out_of_range instead of setting errno.
  DirStream& stream = *fs.directories.at(directory);
  if (stream.next == stream.names.size()) return nullptr;
  const auto& [name, type] = stream.names[stream.next++];
  // strncpy pads with zeros, so nothing of a longer earlier name remains, and the last byte is
  // never written and stays zero.
  std::strncpy(stream.entry.d_name, name.c_str(), sizeof stream.entry.d_name - 1);
  stream.entry.d_type = type;
  return &stream.entry;
}

int Closedir(C, DIR* directory) {
  Log("closedir");
  fs.directories.erase(directory);
  return 0;
}

// The process number, clocks, random bytes and signals come from the host or are fixed answers,
// and do not appear in the call log.
pid_t Getpid(C) { return ::getpid(); }
uid_t Geteuid(C) { return fs.user; }
gid_t Getegid(C) { return 0; }  // the group of what it makes
// Kept for the process, as the host keeps it; what an open makes has the mode it asks for.
mode_t Umask(C, mode_t mask) {
  Log("umask");
  mode_t old = fs.umask;
  fs.umask = mask & 0777;
  return old;
}
ssize_t Getrandom(C, void* data, size_t size, unsigned flags) { return ::getrandom(data, size, flags); }
int ClockGettime(C, clockid_t clock, struct timespec* now) { return ::clock_gettime(clock, now); }
time_t Time(C) { return ::time(nullptr); }
int Isatty(C, int) { return 0; }
int Tcgetattr(C, int, struct termios*) {
  errno = ENOTTY;
  return -1;
}
int Tcsetattr(C, int, int, const struct termios*) {
  errno = ENOTTY;
  return -1;
}
int Sigaction(C, int signal, const struct sigaction* action, struct sigaction* old) {
  return ::sigaction(signal, action, old);
}
int Sigprocmask(C, int how, const sigset_t* set, sigset_t* old) { return ::sigprocmask(how, set, old); }
// Waits on host descriptors; the numbers handed out by this file system mean nothing to it.
int Pselect(C, int count, fd_set* readable, const struct timespec* timeout, const sigset_t* mask) {
  return ::pselect(count, readable, nullptr, nullptr, timeout, mask);
}

// No user has a name; the process never becomes another user.
int Getpwuid(C, uid_t, struct passwd*, char*, size_t, struct passwd** found) {
  Log("getpwuid");
  *found = nullptr;
  // Success with a null result is how getpwuid_r reports that there is no such user, as opposed to
  // an error.
  return 0;
}
int Refused() {
  errno = EPERM;
  return -1;
}
int Setgroups(C, size_t, const gid_t*) {
  Log("setgroups");
  return Refused();
}
int Setgid(C, gid_t) {
  Log("setgid");
  return Refused();
}
int Setuid(C, uid_t) {
  Log("setuid");
  return Refused();
}
int Capget(C, cap_user_header_t, cap_user_data_t data) {
  // Writes two elements, so the caller must pass an array of two. Cleared sets mean that the
  // process holds no capabilities.
  data[0] = data[1] = {};
  return 0;
}
int Capset(C, cap_user_header_t, const cap_user_data_t) { return Refused(); }
int KeepCapabilities(C, bool) { return 0; }

// Makes the missing directories on the way and walks through those that exist. The device applies
// to the new ones; existing directories keep theirs.
Node& MakeDirectoryAt(const std::string& path, dev_t device) {
  Node* dir = &Root();
  for (const std::string& part : Parts(path)) {
    auto it = dir->entries.find(part);
    if (it == dir->entries.end()) {
      ino_t parent = dir->inode;
      Node& made = Make(S_IFDIR | 0755, device);
      made.parent = parent;
      made.links = 2;
      fs.nodes[parent].entries[part] = made.inode;
      dir = &made;
    } else {
      dir = &fs.nodes[it->second];
    }
  }
  return *dir;
}

}  // namespace

// Starts from an empty tree with an empty call log, so nothing carries over from an earlier test
// except the descriptor counter. The table has nothing below it, as its functions answer by
// themselves or call the host directly.
void UseMemoryFs() {
  fs.nodes.clear();
  fs.files.clear();
  fs.directories.clear();
  fs.calls.clear();
  fs.nextInode = 2;
  fs.user = ::geteuid();
  fs.umask = 022;
  // The parent is left at 0, which Entry relies on to stop ".." here.
  Node& root = fs.nodes[1];
  root.inode = 1;
  root.mode = S_IFDIR | 0755;
  root.links = 2;
  root.accessed = root.modified = root.changed = Now();
  fs.table = HostCalls{
      .below = nullptr,
      .context = &fs,
      .openat = Openat,
      .close = Close,
      .read = Read,
      .pread = Pread,
      .write = Write,
      .lseek = Lseek,
      .ftruncate = Ftruncate,
      .copyFileRange = CopyFileRange,
      .fsync = Sync,
      .fdatasync = Sync,
      .syncfs = Sync,
      .fchmod = Fchmod,
      .futimens = Futimens,
      .fcntl = Fcntl,
      .flock = Flock,
      .mmap = Mmap,
      .munmap = Munmap,
      .memfdCreate = MemfdCreate,
      .fstat = Fstat,
      .fstatat = Fstatat,
      .readlink = Readlink,
      .realpath = Realpath,
      .getcwd = Getcwd,
      .faccessat = Faccessat,
      .fstatfs = Fstatfs,
      .unlink = Unlink,
      .rename = Rename,
      .renameNoReplace = RenameNoReplace,
      .link = Link,
      .opendir = Opendir,
      .readdir = Readdir,
      .closedir = Closedir,
      .getpid = Getpid,
      .geteuid = Geteuid,
      .getegid = Getegid,
      .umask = Umask,
      .kill = Kill,
      .getrandom = Getrandom,
      .clockGettime = ClockGettime,
      .time = Time,
      .isatty = Isatty,
      .tcgetattr = Tcgetattr,
      .tcsetattr = Tcsetattr,
      .sigaction = Sigaction,
      .sigprocmask = Sigprocmask,
      .pselect = Pselect,
      .getpwuid = Getpwuid,
      .setgroups = Setgroups,
      .setgid = Setgid,
      .setuid = Setuid,
      .capget = Capget,
      .capset = Capset,
      .keepCapabilities = KeepCapabilities,
  };
  platform::StackHostCalls(fs.table);
}

// Takes away the table but not the contents, so the Memory functions can still look at the result.
void StopUsingMemoryFs() { platform::StackHostCalls(platform::PosixCalls()); }

void MemoryDirectory(const std::string& path) { MakeDirectoryAt(path, 1); }

// The last component becomes a directory on device 2 and those above it are made on device 1 if
// missing: for "/mnt/usb", "mnt" is on 1 and "usb" on 2. Files made below inherit the 2, so moving
// them out fails with EXDEV. The path needs at least one component.
void MemoryDevice(const std::string& path) {
  std::vector<std::string> parts = Parts(path);
  std::string parent;
  for (size_t i = 0; i + 1 < parts.size(); ++i) parent += "/" + parts[i];
  Node& above = MakeDirectoryAt(parent, 1);
  ino_t aboveInode = above.inode;
  Node& made = Make(S_IFDIR | 0755, 2);
  made.parent = aboveInode;
  made.links = 2;
  fs.nodes[aboveInode].entries[parts.back()] = made.inode;
}

// Does nothing when the directory is missing, so make that first. An existing name is pointed at a
// new inode, and descriptors on the old file keep the old bytes. A modified time of 0 means now.
void MemoryFile(const std::string& path, const std::string& bytes, std::time_t modified) {
  std::string name;
  Node* dir = Parent(AT_FDCWD, path, name);
  if (!dir) return;
  dev_t device = dir->device;
  ino_t dirInode = dir->inode;
  Node& file = Make(S_IFREG | 0644, device);
  file.links = 1;
  file.bytes = bytes;
  if (modified) file.modified = file.changed = {modified, 0};
  fs.nodes[dirInode].entries[name] = file.inode;
}

void MemoryFifo(const std::string& path) {
  MemoryFile(path, "");
  if (Node* node = Find(AT_FDCWD, path)) node->mode = S_IFIFO | 0644;
}

// The target is stored as the file's bytes, where the lookups read it, and need not exist. The
// mode is changed afterwards, which turns the plain file into a link.
void MemorySymlink(const std::string& path, const std::string& target) {
  MemoryFile(path, target);
  if (Node* node = Find(AT_FDCWD, path, false)) node->mode = S_IFLNK | 0777;
}

// Changes a symbolic link itself, not what it points to.
void MemoryOwner(const std::string& path, unsigned uid, unsigned gid) {
  if (Node* node = Find(AT_FDCWD, path, false)) {
    node->owner = uid;
    node->group = gid;
  }
}

// Call it after UseMemoryFs, which sets the user back to the real one. Nodes made before keep
// their owner.
void MemoryUser(unsigned uid) { fs.user = uid; }

void MemoryWriter(const std::string& path, bool writing) {
  if (Node* node = Find(AT_FDCWD, path)) node->otherWriter = writing;
}

// Follows links, so a link whose target is missing counts as not existing.
bool MemoryExists(const std::string& path) { return Find(AT_FDCWD, path) != nullptr; }

std::string MemoryBytes(const std::string& path) {
  Node* node = Find(AT_FDCWD, path);
  // A missing file and an empty one both give an empty string; MemoryExists tells them apart.
  return node ? node->bytes : std::string();
}

// The names come in byte order, since the entries are a std::map, and without "." and "..". A
// missing directory gives an empty list.
std::vector<std::string> MemoryNames(const std::string& directory) {
  std::vector<std::string> names;
  if (Node* node = Find(AT_FDCWD, directory))
    for (const auto& [name, inode] : node->entries) names.push_back(name);
  return names;
}

const std::vector<std::string>& MemoryCalls() { return fs.calls; }

// Lets a test drop the calls of its preparation and look at those of the step it checks; the files
// stay.
void ForgetMemoryCalls() { fs.calls.clear(); }

}  // namespace skav::test
