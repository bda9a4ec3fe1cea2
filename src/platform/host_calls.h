// SPDX-License-Identifier: GPL-2.0-or-later
// Inside the platform layer: every call the program makes to the host, in one table.
//
// The platform's code never calls the host itself: it calls the functions of `sys` below, which
// go through the table that `host.calls` points at. That table is a stack of layers, each a
// HostCalls whose entries do their part and hand the call to the table below (`below`): at the
// bottom the host itself (PosixCalls), above it the directory-names cache (which keeps the
// remembered names of every directory current after each create, rename and delete), and on top
// the change counter (the crash counter of SKAV_CRASH_AT and the fault rule of the tests). So no
// file operation can skip a layer: whatever reaches the host has passed every one of them.
//
// Each entry takes the table it belongs to first, so that a layer finds the one below it and its
// own state (`context`) without globals. The entries keep the host's conventions: -1 (or
// nullptr) with errno set on failure.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <pwd.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/types.h>
#include <termios.h>
#include <time.h>

#include <cstddef>

#include "platform/platform.h"

namespace skav::platform {

struct HostCalls {
  const HostCalls* below = nullptr;  // the layer this one hands its calls to; none at the bottom
  void* context = nullptr;           // the layer's own state

  // Files and descriptors. A path is relative to the directory open as `dirfd` (AT_FDCWD: the
  // working directory) or absolute.
  int (*openat)(const HostCalls&, int dirfd, const char* path, int flags, mode_t mode);
  int (*close)(const HostCalls&, int fd);
  ssize_t (*read)(const HostCalls&, int fd, void* data, size_t size);
  ssize_t (*pread)(const HostCalls&, int fd, void* data, size_t size, off_t offset);
  ssize_t (*write)(const HostCalls&, int fd, const void* data, size_t size);
  off_t (*lseek)(const HostCalls&, int fd, off_t offset, int whence);
  int (*ftruncate)(const HostCalls&, int fd, off_t length);
  // The kernel's copy between two descriptors: from `inOffset` (nullptr: the descriptor's own
  // offset) to the output's offset.
  ssize_t (*copyFileRange)(const HostCalls&, int in, off_t* inOffset, int out, size_t size);
  int (*fsync)(const HostCalls&, int fd);
  int (*fdatasync)(const HostCalls&, int fd);
  int (*syncfs)(const HostCalls&, int fd);  // everything of the file system `fd` lies on
  int (*fchmod)(const HostCalls&, int fd, mode_t mode);
  int (*futimens)(const HostCalls&, int fd, const struct timespec times[2]);
  int (*fcntl)(const HostCalls&, int fd, int command, long argument);  // flags and leases
  int (*flock)(const HostCalls&, int fd, int operation);
  void* (*mmap)(const HostCalls&, size_t size, int protection, int flags, int fd);
  int (*munmap)(const HostCalls&, void* address, size_t size);
  // A file that no directory names, open for reading and writing, gone with its last
  // descriptor (`flags`: MFD_CLOEXEC); `name` only labels it.
  int (*memfdCreate)(const HostCalls&, const char* name, unsigned flags);

  // Status; a link at the end of the path is followed unless `flags` holds AT_SYMLINK_NOFOLLOW.
  int (*fstat)(const HostCalls&, int fd, struct stat* st);
  int (*fstatat)(const HostCalls&, int dirfd, const char* path, struct stat* st, int flags);
  ssize_t (*readlink)(const HostCalls&, const char* path, char* target, size_t size);
  char* (*realpath)(const HostCalls&, const char* path, char* resolved);
  char* (*getcwd)(const HostCalls&, char* buffer, size_t size);
  int (*faccessat)(const HostCalls&, int dirfd, const char* path, int mode, int flags);
  int (*fstatfs)(const HostCalls&, int fd, struct statfs* fs);

  // Names.
  int (*unlink)(const HostCalls&, const char* path);
  int (*rename)(const HostCalls&, const char* from, const char* to);  // replaces `to`
  // Never replaces `to` (EEXIST); EINVAL or ENOSYS where the file system cannot do it.
  int (*renameNoReplace)(const HostCalls&, const char* from, const char* to);
  int (*link)(const HostCalls&, const char* from, const char* to);

  // Directories.
  DIR* (*opendir)(const HostCalls&, const char* path);
  struct dirent* (*readdir)(const HostCalls&, DIR* directory);
  int (*closedir)(const HostCalls&, DIR* directory);

  // The process, the clock and the terminal.
  pid_t (*getpid)(const HostCalls&);
  uid_t (*geteuid)(const HostCalls&);
  gid_t (*getegid)(const HostCalls&);
  mode_t (*umask)(const HostCalls&, mode_t mask);  // the old mask
  int (*kill)(const HostCalls&, pid_t pid, int signal);  // signal 0: does it live?
  ssize_t (*getrandom)(const HostCalls&, void* data, size_t size, unsigned flags);
  int (*clockGettime)(const HostCalls&, clockid_t clock, struct timespec* now);
  time_t (*time)(const HostCalls&);
  int (*isatty)(const HostCalls&, int fd);
  int (*tcgetattr)(const HostCalls&, int fd, struct termios* settings);
  int (*tcsetattr)(const HostCalls&, int fd, int when, const struct termios* settings);
  int (*sigaction)(const HostCalls&, int signal, const struct sigaction* action,
                   struct sigaction* old);
  int (*sigprocmask)(const HostCalls&, int how, const sigset_t* set, sigset_t* old);
  int (*pselect)(const HostCalls&, int count, fd_set* readable, const struct timespec* timeout,
                 const sigset_t* mask);

  // The user the process runs as, and its capabilities.
  int (*getpwuid)(const HostCalls&, uid_t uid, struct passwd* entry, char* buffer, size_t size,
                  struct passwd** found);
  int (*setgroups)(const HostCalls&, size_t count, const gid_t* groups);
  int (*setgid)(const HostCalls&, gid_t gid);
  int (*setuid)(const HostCalls&, uid_t uid);
  int (*capget)(const HostCalls&, cap_user_header_t header, cap_user_data_t data);
  int (*capset)(const HostCalls&, cap_user_header_t header, const cap_user_data_t data);
  int (*keepCapabilities)(const HostCalls&, bool keep);  // PR_SET_KEEPCAPS across setuid
};

// The host itself.
const HostCalls& PosixCalls();

// The top of the stack in use.
inline const HostCalls& Calls() { return host.calls ? *host.calls : PosixCalls(); }

// The calls of the platform's code, through the top of the stack.
namespace sys {

inline int openat(int dirfd, const char* path, int flags, mode_t mode = 0) {
  return Calls().openat(Calls(), dirfd, path, flags, mode);
}
inline int open(const char* path, int flags, mode_t mode = 0) { return sys::openat(AT_FDCWD, path, flags, mode); }
inline int close(int fd) { return Calls().close(Calls(), fd); }
inline ssize_t read(int fd, void* data, size_t size) { return Calls().read(Calls(), fd, data, size); }
inline ssize_t pread(int fd, void* data, size_t size, off_t offset) {
  return Calls().pread(Calls(), fd, data, size, offset);
}
inline ssize_t write(int fd, const void* data, size_t size) { return Calls().write(Calls(), fd, data, size); }
inline off_t lseek(int fd, off_t offset, int whence) { return Calls().lseek(Calls(), fd, offset, whence); }
inline int ftruncate(int fd, off_t length) { return Calls().ftruncate(Calls(), fd, length); }
inline ssize_t copyFileRange(int in, off_t* inOffset, int out, size_t size) {
  return Calls().copyFileRange(Calls(), in, inOffset, out, size);
}
inline int fsync(int fd) { return Calls().fsync(Calls(), fd); }
inline int fdatasync(int fd) { return Calls().fdatasync(Calls(), fd); }
inline int syncfs(int fd) { return Calls().syncfs(Calls(), fd); }
inline int fchmod(int fd, mode_t mode) { return Calls().fchmod(Calls(), fd, mode); }
inline int futimens(int fd, const struct timespec times[2]) { return Calls().futimens(Calls(), fd, times); }
inline int fcntl(int fd, int command, long argument = 0) {
  return Calls().fcntl(Calls(), fd, command, argument);
}
inline int flock(int fd, int operation) { return Calls().flock(Calls(), fd, operation); }
inline void* mmap(size_t size, int protection, int flags, int fd) {
  return Calls().mmap(Calls(), size, protection, flags, fd);
}
inline int munmap(void* address, size_t size) { return Calls().munmap(Calls(), address, size); }
inline int memfdCreate(const char* name, unsigned flags) {
  return Calls().memfdCreate(Calls(), name, flags);
}
inline int fstat(int fd, struct stat* st) { return Calls().fstat(Calls(), fd, st); }
inline int fstatat(int dirfd, const char* path, struct stat* st, int flags) {
  return Calls().fstatat(Calls(), dirfd, path, st, flags);
}
// Never follows a link at the end of the path.
inline int lstat(const char* path, struct stat* st) { return sys::fstatat(AT_FDCWD, path, st, AT_SYMLINK_NOFOLLOW); }
// Follows one (a directory is reached through a link as any directory).
inline int stat(const char* path, struct stat* st) { return sys::fstatat(AT_FDCWD, path, st, 0); }
inline ssize_t readlink(const char* path, char* target, size_t size) {
  return Calls().readlink(Calls(), path, target, size);
}
inline char* realpath(const char* path, char* resolved) { return Calls().realpath(Calls(), path, resolved); }
inline char* getcwd(char* buffer, size_t size) { return Calls().getcwd(Calls(), buffer, size); }
inline int faccessat(int dirfd, const char* path, int mode, int flags) {
  return Calls().faccessat(Calls(), dirfd, path, mode, flags);
}
inline int fstatfs(int fd, struct statfs* fs) { return Calls().fstatfs(Calls(), fd, fs); }
inline int unlink(const char* path) { return Calls().unlink(Calls(), path); }
inline int rename(const char* from, const char* to) { return Calls().rename(Calls(), from, to); }
inline int renameNoReplace(const char* from, const char* to) {
  return Calls().renameNoReplace(Calls(), from, to);
}
inline int link(const char* from, const char* to) { return Calls().link(Calls(), from, to); }
inline DIR* opendir(const char* path) { return Calls().opendir(Calls(), path); }
inline struct dirent* readdir(DIR* directory) { return Calls().readdir(Calls(), directory); }
inline int closedir(DIR* directory) { return Calls().closedir(Calls(), directory); }
inline pid_t getpid() { return Calls().getpid(Calls()); }
inline uid_t geteuid() { return Calls().geteuid(Calls()); }
inline gid_t getegid() { return Calls().getegid(Calls()); }
inline mode_t umask(mode_t mask) { return Calls().umask(Calls(), mask); }
inline int kill(pid_t pid, int signal) { return Calls().kill(Calls(), pid, signal); }
inline ssize_t getrandom(void* data, size_t size, unsigned flags) {
  return Calls().getrandom(Calls(), data, size, flags);
}
inline int clockGettime(clockid_t clock, struct timespec* now) {
  return Calls().clockGettime(Calls(), clock, now);
}
inline time_t time() { return Calls().time(Calls()); }
inline int isatty(int fd) { return Calls().isatty(Calls(), fd); }
inline int tcgetattr(int fd, struct termios* settings) { return Calls().tcgetattr(Calls(), fd, settings); }
inline int tcsetattr(int fd, int when, const struct termios* settings) {
  return Calls().tcsetattr(Calls(), fd, when, settings);
}
inline int sigaction(int signal, const struct sigaction* action, struct sigaction* old) {
  return Calls().sigaction(Calls(), signal, action, old);
}
inline int sigprocmask(int how, const sigset_t* set, sigset_t* old) {
  return Calls().sigprocmask(Calls(), how, set, old);
}
inline int pselect(int count, fd_set* readable, const struct timespec* timeout,
                   const sigset_t* mask) {
  return Calls().pselect(Calls(), count, readable, timeout, mask);
}
inline int getpwuid(uid_t uid, struct passwd* entry, char* buffer, size_t size,
                    struct passwd** found) {
  return Calls().getpwuid(Calls(), uid, entry, buffer, size, found);
}
inline int setgroups(size_t count, const gid_t* groups) {
  return Calls().setgroups(Calls(), count, groups);
}
inline int setgid(gid_t gid) { return Calls().setgid(Calls(), gid); }
inline int setuid(uid_t uid) { return Calls().setuid(Calls(), uid); }
inline int capget(cap_user_header_t header, cap_user_data_t data) {
  return Calls().capget(Calls(), header, data);
}
inline int capset(cap_user_header_t header, const cap_user_data_t data) {
  return Calls().capset(Calls(), header, data);
}
inline int keepCapabilities(bool keep) { return Calls().keepCapabilities(Calls(), keep); }

}  // namespace sys

// The stack of layers: builds the cache and change layers over `base` and makes their top the
// table in use. InitHost builds it over the host; the tests may put another base under it.
void StackHostCalls(const HostCalls& base);

}  // namespace skav::platform
