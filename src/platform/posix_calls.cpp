// SPDX-License-Identifier: GPL-2.0-or-later
// The bottom of the table of host calls: the host itself. Each entry is the system call of its
// name and nothing more; everything the program adds lies in the layers above.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/select.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/host_calls.h"

namespace skav::platform {

namespace {

using C = const HostCalls&;

// The unnamed first parameter is the table the call came through; it goes unused here, since
// nothing lies below. A failure comes back as the host gives it, with errno untouched, and callers
// such as OpenRegular read errno straight after.
int Openat(C, int dirfd, const char* path, int flags, mode_t mode) {
  return ::openat(dirfd, path, flags, mode);
}
// Must not be called again after EINTR: Linux has released the descriptor by then, and its number
// may already belong to another file.
int Close(C, int fd) { return ::close(fd); }
// May return fewer bytes than asked, and 0 at the end of the file, so a caller that needs them all
// loops, as RandomBytes does.
ssize_t Read(C, int fd, void* data, size_t size) { return ::read(fd, data, size); }
ssize_t Pread(C, int fd, void* data, size_t size, off_t offset) {
  return ::pread(fd, data, size, offset);
}
ssize_t Write(C, int fd, const void* data, size_t size) { return ::write(fd, data, size); }
off_t Lseek(C, int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
int Ftruncate(C, int fd, off_t length) { return ::ftruncate(fd, length); }
// With a null output offset, the bytes land at the file position of `out` and advance it. A
// non-null `inOffset` is read and updated instead of the position of `in`.
ssize_t CopyFileRange(C, int in, off_t* inOffset, int out, size_t size) {
  return ::copy_file_range(in, inOffset, out, nullptr, size, 0);
}
int Fsync(C, int fd) { return ::fsync(fd); }
int Fdatasync(C, int fd) { return ::fdatasync(fd); }
int Syncfs(C, int fd) { return ::syncfs(fd); }
int Fchmod(C, int fd, mode_t mode) { return ::fchmod(fd, mode); }
int Futimens(C, int fd, const struct timespec times[2]) { return ::futimens(fd, times); }
// The argument is always passed on, also for commands that ignore it, such as F_GETFL.
int Fcntl(C, int fd, int command, long argument) { return ::fcntl(fd, command, argument); }
int Flock(C, int fd, int operation) { return ::flock(fd, operation); }
// The kernel picks the address and the mapping starts at offset 0 of the file. Failure is
// MAP_FAILED, not null.
void* Mmap(C, size_t size, int protection, int flags, int fd) {
  return ::mmap(nullptr, size, protection, flags, fd, 0);
}
int Munmap(C, void* address, size_t size) { return ::munmap(address, size); }
int MemfdCreate(C, const char* name, unsigned flags) { return ::memfd_create(name, flags); }
int Fstat(C, int fd, struct stat* st) { return ::fstat(fd, st); }
int Fstatat(C, int dirfd, const char* path, struct stat* st, int flags) {
  return ::fstatat(dirfd, path, st, flags);
}
// The target gets no terminating zero and is cut silently at `size`, so a result equal to `size`
// may be incomplete.
ssize_t Readlink(C, const char* path, char* target, size_t size) {
  return ::readlink(path, target, size);
}
char* Realpath(C, const char* path, char* resolved) { return ::realpath(path, resolved); }
char* Getcwd(C, char* buffer, size_t size) { return ::getcwd(buffer, size); }
int Faccessat(C, int dirfd, const char* path, int mode, int flags) {
  return ::faccessat(dirfd, path, mode, flags);
}
int Fstatfs(C, int fd, struct statfs* fs) { return ::fstatfs(fd, fs); }
int Unlink(C, const char* path) { return ::unlink(path); }
int Rename(C, const char* from, const char* to) { return ::rename(from, to); }
int RenameNoReplace(C, const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
  (void)from;
  (void)to;
  // The same errno as a kernel without the call gives, so the caller's fallback to link and unlink
  // covers both cases.
  errno = ENOSYS;
  return -1;
#endif
}
int Link(C, const char* from, const char* to) { return ::link(from, to); }
DIR* Opendir(C, const char* path) { return ::opendir(path); }
// Null means the end or an error; only an errno cleared beforehand tells them apart.
struct dirent* Readdir(C, DIR* directory) { return ::readdir(directory); }
int Closedir(C, DIR* directory) { return ::closedir(directory); }
pid_t Getpid(C) { return ::getpid(); }
uid_t Geteuid(C) { return ::geteuid(); }
gid_t Getegid(C) { return ::getegid(); }
mode_t Umask(C, mode_t mask) { return ::umask(mask); }
// Signal 0 sends nothing and only checks that the process exists, which is how RunGone asks.
int Kill(C, pid_t pid, int signal) { return ::kill(pid, signal); }
ssize_t Getrandom(C, void* data, size_t size, unsigned flags) { return ::getrandom(data, size, flags); }
int ClockGettime(C, clockid_t clock, struct timespec* now) { return ::clock_gettime(clock, now); }
time_t Time(C) { return ::time(nullptr); }
int Isatty(C, int fd) { return ::isatty(fd); }
int Tcgetattr(C, int fd, struct termios* settings) { return ::tcgetattr(fd, settings); }
int Tcsetattr(C, int fd, int when, const struct termios* settings) {
  return ::tcsetattr(fd, when, settings);
}
int Sigaction(C, int signal, const struct sigaction* action, struct sigaction* old) {
  return ::sigaction(signal, action, old);
}
int Sigprocmask(C, int how, const sigset_t* set, sigset_t* old) { return ::sigprocmask(how, set, old); }
// The signal mask is swapped in atomically for the wait, so no signal slips in between unblocking
// and waiting.
int Pselect(C, int count, fd_set* readable, const struct timespec* timeout, const sigset_t* mask) {
  return ::pselect(count, readable, nullptr, nullptr, timeout, mask);
}
// Returns the error number itself. An unknown uid gives 0 with `*found` null, and the strings of
// the entry live in `buffer`.
int Getpwuid(C, uid_t uid, struct passwd* entry, char* buffer, size_t size, struct passwd** found) {
  return ::getpwuid_r(uid, entry, buffer, size, found);
}
int Setgroups(C, size_t count, const gid_t* groups) { return ::setgroups(count, groups); }
int Setgid(C, gid_t gid) { return ::setgid(gid); }
// Called as root, this sets the real, effective and saved ids alike, so there is no way back;
// groups must be changed before it.
int Setuid(C, uid_t uid) { return ::setuid(uid); }
// glibc offers no wrapper for these two.
int Capget(C, cap_user_header_t header, cap_user_data_t data) {
  return static_cast<int>(::syscall(SYS_capget, header, data));
}
// Replaces the calling thread's capability sets whole: any bit not set in `data` is dropped.
int Capset(C, cap_user_header_t header, const cap_user_data_t data) {
  return static_cast<int>(::syscall(SYS_capset, header, data));
}
// Keeps only the permitted set when root's ids are given up. The effective set is still cleared,
// so KeepOnlyLeaseCapability raises its bit again afterwards.
int KeepCapabilities(C, bool keep) { return ::prctl(PR_SET_KEEPCAPS, keep ? 1 : 0, 0, 0, 0); }

// A null `below` ends the chain of layers. The initialisers must follow the order in which
// HostCalls declares its members.
const HostCalls kPosix = {
    .below = nullptr,
    .context = nullptr,
    .openat = Openat,
    .close = Close,
    .read = Read,
    .pread = Pread,
    .write = Write,
    .lseek = Lseek,
    .ftruncate = Ftruncate,
    .copyFileRange = CopyFileRange,
    .fsync = Fsync,
    .fdatasync = Fdatasync,
    .syncfs = Syncfs,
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

}  // namespace

// The table has static storage, so a layer may keep its address, as PowerCutLayer does with
// `below`.
const HostCalls& PosixCalls() { return kPosix; }

}  // namespace skav::platform
