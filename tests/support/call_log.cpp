// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/call_log.h"

#include "platform/host_calls.h"
#include "platform/host_layers.h"

namespace skav::test {

namespace {

using platform::HostCalls;

// Records the names of the host calls made while a logging table is the base of the platform's
// calls. Each function here appends its name to the shared vector, then hands the same arguments
// to the table below and returns that result unchanged. LogHostCalls empties the vector, builds
// the table over the Posix calls and stacks it; LoggedCalls reads the vector, and
// StopLoggingHostCalls puts the plain Posix table back. The functions reach the vector as a
// file-level variable and not through the table they are given, so there is one log per process.
std::vector<std::string> calls;
// Has static storage because the table stays in use after LogHostCalls returns.
HostCalls layer;

// Sets the pattern for the functions below. The name goes in before the call is handed on, so a
// failing call is logged too, and the append cannot disturb the errno that the call below leaves
// for the caller. The table below is passed as its own first argument, since a function in it may
// need its own below and context, not this layer's.
int Openat(const HostCalls& c, int dirfd, const char* path, int flags, mode_t mode) {
  calls.push_back("openat");
  return c.below->openat(*c.below, dirfd, path, flags, mode);
}
int Close(const HostCalls& c, int fd) {
  calls.push_back("close");
  return c.below->close(*c.below, fd);
}
ssize_t Read(const HostCalls& c, int fd, void* data, size_t size) {
  calls.push_back("read");
  return c.below->read(*c.below, fd, data, size);
}
// Logged apart from "read", so a test can tell positioned reads from those that move the
// descriptor's offset.
ssize_t Pread(const HostCalls& c, int fd, void* data, size_t size, off_t offset) {
  calls.push_back("pread");
  return c.below->pread(*c.below, fd, data, size, offset);
}
ssize_t Write(const HostCalls& c, int fd, const void* data, size_t size) {
  calls.push_back("write");
  return c.below->write(*c.below, fd, data, size);
}
off_t Lseek(const HostCalls& c, int fd, off_t offset, int whence) {
  calls.push_back("lseek");
  return c.below->lseek(*c.below, fd, offset, whence);
}
int Ftruncate(const HostCalls& c, int fd, off_t length) {
  calls.push_back("ftruncate");
  return c.below->ftruncate(*c.below, fd, length);
}
// One name per call, not per file: a copy that takes three rounds leaves "copyFileRange" three
// times.
ssize_t CopyFileRange(const HostCalls& c, int in, off_t* inOffset, int out, size_t size) {
  calls.push_back("copyFileRange");
  return c.below->copyFileRange(*c.below, in, inOffset, out, size);
}
// fsync, fdatasync and syncfs each have a name of their own here, whereas the in-memory file
// system logs "sync" for the three of them. An expected list written for one does not fit the
// other.
int Fsync(const HostCalls& c, int fd) {
  calls.push_back("fsync");
  return c.below->fsync(*c.below, fd);
}
int Fdatasync(const HostCalls& c, int fd) {
  calls.push_back("fdatasync");
  return c.below->fdatasync(*c.below, fd);
}
int Syncfs(const HostCalls& c, int fd) {
  calls.push_back("syncfs");
  return c.below->syncfs(*c.below, fd);
}
int Fchmod(const HostCalls& c, int fd, mode_t mode) {
  calls.push_back("fchmod");
  return c.below->fchmod(*c.below, fd, mode);
}
int Futimens(const HostCalls& c, int fd, const struct timespec times[2]) {
  calls.push_back("futimens");
  return c.below->futimens(*c.below, fd, times);
}
// The command is not part of the log, so reading flags and setting a lease both show as "fcntl".
int Fcntl(const HostCalls& c, int fd, int command, long argument) {
  calls.push_back("fcntl");
  return c.below->fcntl(*c.below, fd, command, argument);
}
int Flock(const HostCalls& c, int fd, int operation) {
  calls.push_back("flock");
  return c.below->flock(*c.below, fd, operation);
}
void* Mmap(const HostCalls& c, size_t size, int protection, int flags, int fd) {
  calls.push_back("mmap");
  return c.below->mmap(*c.below, size, protection, flags, fd);
}
int MemfdCreate(const HostCalls& c, const char* name, unsigned flags) {
  calls.push_back("memfdCreate");
  return c.below->memfdCreate(*c.below, name, flags);
}
mode_t Umask(const HostCalls& c, mode_t mask) {
  calls.push_back("umask");
  return c.below->umask(*c.below, mask);
}
int Munmap(const HostCalls& c, void* address, size_t size) {
  calls.push_back("munmap");
  return c.below->munmap(*c.below, address, size);
}
int Fstat(const HostCalls& c, int fd, struct stat* st) {
  calls.push_back("fstat");
  return c.below->fstat(*c.below, fd, st);
}
int Fstatat(const HostCalls& c, int dirfd, const char* path, struct stat* st, int flags) {
  calls.push_back("fstatat");
  return c.below->fstatat(*c.below, dirfd, path, st, flags);
}
ssize_t Readlink(const HostCalls& c, const char* path, char* target, size_t size) {
  calls.push_back("readlink");
  return c.below->readlink(*c.below, path, target, size);
}
char* Realpath(const HostCalls& c, const char* path, char* resolved) {
  calls.push_back("realpath");
  return c.below->realpath(*c.below, path, resolved);
}
char* Getcwd(const HostCalls& c, char* buffer, size_t size) {
  calls.push_back("getcwd");
  return c.below->getcwd(*c.below, buffer, size);
}
int Faccessat(const HostCalls& c, int dirfd, const char* path, int mode, int flags) {
  calls.push_back("faccessat");
  return c.below->faccessat(*c.below, dirfd, path, mode, flags);
}
int Fstatfs(const HostCalls& c, int fd, struct statfs* fs) {
  calls.push_back("fstatfs");
  return c.below->fstatfs(*c.below, fd, fs);
}
int Kill(const HostCalls& c, pid_t pid, int signal) {
  calls.push_back("kill");
  return c.below->kill(*c.below, pid, signal);
}
int Unlink(const HostCalls& c, const char* path) {
  calls.push_back("unlink");
  return c.below->unlink(*c.below, path);
}
int Rename(const HostCalls& c, const char* from, const char* to) {
  calls.push_back("rename");
  return c.below->rename(*c.below, from, to);
}
// The names are those of the table's fields, not of system calls, so a move that must not replace
// its target is told apart from a plain "rename".
int RenameNoReplace(const HostCalls& c, const char* from, const char* to) {
  calls.push_back("renameNoReplace");
  return c.below->renameNoReplace(*c.below, from, to);
}
int Link(const HostCalls& c, const char* from, const char* to) {
  calls.push_back("link");
  return c.below->link(*c.below, from, to);
}
DIR* Opendir(const HostCalls& c, const char* path) {
  calls.push_back("opendir");
  return c.below->opendir(*c.below, path);
}
// The call that finds the end is logged as well: a directory stream of five entries read to its
// end leaves "readdir" six times.
struct dirent* Readdir(const HostCalls& c, DIR* directory) {
  calls.push_back("readdir");
  return c.below->readdir(*c.below, directory);
}
int Closedir(const HostCalls& c, DIR* directory) {
  calls.push_back("closedir");
  return c.below->closedir(*c.below, directory);
}
pid_t Getpid(const HostCalls& c) {
  calls.push_back("getpid");
  return c.below->getpid(*c.below);
}
int ClockGettime(const HostCalls& c, clockid_t clock, struct timespec* now) {
  calls.push_back("clockGettime");
  return c.below->clockGettime(*c.below, clock, now);
}
time_t Time(const HostCalls& c) {
  calls.push_back("time");
  return c.below->time(*c.below);
}
int Isatty(const HostCalls& c, int fd) {
  calls.push_back("isatty");
  return c.below->isatty(*c.below, fd);
}
int Tcgetattr(const HostCalls& c, int fd, struct termios* settings) {
  calls.push_back("tcgetattr");
  return c.below->tcgetattr(*c.below, fd, settings);
}
int Tcsetattr(const HostCalls& c, int fd, int when, const struct termios* settings) {
  calls.push_back("tcsetattr");
  return c.below->tcsetattr(*c.below, fd, when, settings);
}
int Sigaction(const HostCalls& c, int signal, const struct sigaction* action, struct sigaction* old) {
  calls.push_back("sigaction");
  return c.below->sigaction(*c.below, signal, action, old);
}
int Sigprocmask(const HostCalls& c, int how, const sigset_t* set, sigset_t* old) {
  calls.push_back("sigprocmask");
  return c.below->sigprocmask(*c.below, how, set, old);
}
// As the name is noted before the wait begins, a wait that a signal interrupts is in the log too.
int Pselect(const HostCalls& c, int count, fd_set* readable, const struct timespec* timeout,
            const sigset_t* mask) {
  calls.push_back("pselect");
  return c.below->pselect(*c.below, count, readable, timeout, mask);
}
int Getpwuid(const HostCalls& c, uid_t uid, struct passwd* entry, char* buffer, size_t size,
             struct passwd** found) {
  calls.push_back("getpwuid");
  return c.below->getpwuid(*c.below, uid, entry, buffer, size, found);
}
int Setgroups(const HostCalls& c, size_t count, const gid_t* groups) {
  calls.push_back("setgroups");
  return c.below->setgroups(*c.below, count, groups);
}
int Setgid(const HostCalls& c, gid_t gid) {
  calls.push_back("setgid");
  return c.below->setgid(*c.below, gid);
}
// Logging does not soften the call: it goes on to the table below, so where the host grants it the
// process really changes its user.
int Setuid(const HostCalls& c, uid_t uid) {
  calls.push_back("setuid");
  return c.below->setuid(*c.below, uid);
}
int Capget(const HostCalls& c, cap_user_header_t header, cap_user_data_t data) {
  calls.push_back("capget");
  return c.below->capget(*c.below, header, data);
}
int Capset(const HostCalls& c, cap_user_header_t header, const cap_user_data_t data) {
  calls.push_back("capset");
  return c.below->capset(*c.below, header, data);
}
int KeepCapabilities(const HostCalls& c, bool keep) {
  calls.push_back("keepCapabilities");
  return c.below->keepCapabilities(*c.below, keep);
}

}  // namespace

// Can be called again at any time to start over with an empty log. The layer is built over the
// Posix calls whatever base was in use before, so an in-memory file system stacked earlier is
// replaced, not logged.
void LogHostCalls() {
  calls.clear();
  // Must come before the assignments, as it overwrites the whole table. An entry that is not
  // assigned below keeps what PassingOn put there, so a new host call needs both a function above
  // and a line here to be noted by this file.
  layer = platform::PassingOn(platform::PosixCalls(), &calls);
  layer.openat = Openat;
  layer.close = Close;
  layer.read = Read;
  layer.pread = Pread;
  layer.write = Write;
  layer.lseek = Lseek;
  layer.ftruncate = Ftruncate;
  layer.copyFileRange = CopyFileRange;
  layer.fsync = Fsync;
  layer.fdatasync = Fdatasync;
  layer.syncfs = Syncfs;
  layer.fchmod = Fchmod;
  layer.futimens = Futimens;
  layer.fcntl = Fcntl;
  layer.flock = Flock;
  layer.mmap = Mmap;
  layer.munmap = Munmap;
  layer.memfdCreate = MemfdCreate;
  layer.umask = Umask;
  layer.fstat = Fstat;
  layer.fstatat = Fstatat;
  layer.readlink = Readlink;
  layer.realpath = Realpath;
  layer.getcwd = Getcwd;
  layer.unlink = Unlink;
  layer.faccessat = Faccessat;
  layer.fstatfs = Fstatfs;
  layer.kill = Kill;
  layer.rename = Rename;
  layer.renameNoReplace = RenameNoReplace;
  layer.link = Link;
  layer.opendir = Opendir;
  layer.readdir = Readdir;
  layer.closedir = Closedir;
  layer.getpid = Getpid;
  layer.clockGettime = ClockGettime;
  layer.time = Time;
  layer.isatty = Isatty;
  layer.tcgetattr = Tcgetattr;
  layer.tcsetattr = Tcsetattr;
  layer.sigaction = Sigaction;
  layer.sigprocmask = Sigprocmask;
  layer.pselect = Pselect;
  layer.getpwuid = Getpwuid;
  layer.setgroups = Setgroups;
  layer.setgid = Setgid;
  layer.setuid = Setuid;
  layer.capget = Capget;
  layer.capset = Capset;
  layer.keepCapabilities = KeepCapabilities;
  // Comes last, when the table is complete, so no call can go through a half-filled one.
  platform::StackHostCalls(layer);
}

// Refers to the live vector: it grows with further host calls and is emptied by the next
// LogHostCalls. Copy it to compare two moments.
const std::vector<std::string>& LoggedCalls() { return calls; }

// Leaves the log as it is, so a test can stop first and look at the names afterwards.
void StopLoggingHostCalls() { platform::StackHostCalls(platform::PosixCalls()); }

}  // namespace skav::test
