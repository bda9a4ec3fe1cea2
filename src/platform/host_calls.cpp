// SPDX-License-Identifier: GPL-2.0-or-later
// The stack of host-call layers and the table that hands every call on unchanged, which each
// layer starts from before it puts its own entries in.
#include "platform/host_calls.h"

#include <optional>

#include "platform/dry_run.h"
#include "platform/host_layers.h"
#include "platform/state.h"
#include "platform/testing.h"

namespace skav::platform {

namespace {

using C = const HostCalls&;

// Like each forwarder here, it receives the table it was called through and calls the same entry
// of the table below, handing over that lower table instead of its own. The next function thus
// finds its own `below` and `context`; given c again, a forwarder below would call itself without
// end. `below` must not be null, so these entries cannot serve in the bottom table.
int Openat(C c, int dirfd, const char* path, int flags, mode_t mode) {
  return c.below->openat(*c.below, dirfd, path, flags, mode);
}
int Close(C c, int fd) { return c.below->close(*c.below, fd); }
ssize_t Read(C c, int fd, void* data, size_t size) { return c.below->read(*c.below, fd, data, size); }
ssize_t Pread(C c, int fd, void* data, size_t size, off_t offset) {
  return c.below->pread(*c.below, fd, data, size, offset);
}
// A short count or an error comes back unchanged, so going on after a partial write stays the
// caller's work.
ssize_t Write(C c, int fd, const void* data, size_t size) {
  return c.below->write(*c.below, fd, data, size);
}
off_t Lseek(C c, int fd, off_t offset, int whence) { return c.below->lseek(*c.below, fd, offset, whence); }
int Ftruncate(C c, int fd, off_t length) { return c.below->ftruncate(*c.below, fd, length); }
// Moves data without passing through read or write, so a layer that has to see all file contents
// change needs its own entry here as well. The offset goes down as a pointer, so that an update
// made below reaches the caller.
ssize_t CopyFileRange(C c, int in, off_t* inOffset, int out, size_t size) {
  return c.below->copyFileRange(*c.below, in, inOffset, out, size);
}
int Fsync(C c, int fd) { return c.below->fsync(*c.below, fd); }
int Fdatasync(C c, int fd) { return c.below->fdatasync(*c.below, fd); }
int Syncfs(C c, int fd) { return c.below->syncfs(*c.below, fd); }
int Fchmod(C c, int fd, mode_t mode) { return c.below->fchmod(*c.below, fd, mode); }
int Futimens(C c, int fd, const struct timespec times[2]) { return c.below->futimens(*c.below, fd, times); }
// The optional third argument of fcntl is carried as a long, which lets a plain function pointer
// of fixed type hold this entry.
int Fcntl(C c, int fd, int command, long argument) {
  return c.below->fcntl(*c.below, fd, command, argument);
}
int Flock(C c, int fd, int operation) { return c.below->flock(*c.below, fd, operation); }
// There is no address or file offset to pass, so callers cannot ask for either.
void* Mmap(C c, size_t size, int protection, int flags, int fd) {
  return c.below->mmap(*c.below, size, protection, flags, fd);
}
int Munmap(C c, void* address, size_t size) { return c.below->munmap(*c.below, address, size); }
int MemfdCreate(C c, const char* name, unsigned flags) {
  return c.below->memfdCreate(*c.below, name, flags);
}
int Fstat(C c, int fd, struct stat* st) { return c.below->fstat(*c.below, fd, st); }
int Fstatat(C c, int dirfd, const char* path, struct stat* st, int flags) {
  return c.below->fstatat(*c.below, dirfd, path, st, flags);
}
ssize_t Readlink(C c, const char* path, char* target, size_t size) {
  return c.below->readlink(*c.below, path, target, size);
}
char* Realpath(C c, const char* path, char* resolved) { return c.below->realpath(*c.below, path, resolved); }
char* Getcwd(C c, char* buffer, size_t size) { return c.below->getcwd(*c.below, buffer, size); }
int Faccessat(C c, int dirfd, const char* path, int mode, int flags) {
  return c.below->faccessat(*c.below, dirfd, path, mode, flags);
}
int Fstatfs(C c, int fd, struct statfs* fs) { return c.below->fstatfs(*c.below, fd, fs); }
int Unlink(C c, const char* path) { return c.below->unlink(*c.below, path); }
int Rename(C c, const char* from, const char* to) { return c.below->rename(*c.below, from, to); }
// Separate from Rename: a layer that replaces only one of the two still lets the other kind of
// rename through unchanged.
int RenameNoReplace(C c, const char* from, const char* to) {
  return c.below->renameNoReplace(*c.below, from, to);
}
int Link(C c, const char* from, const char* to) { return c.below->link(*c.below, from, to); }
DIR* Opendir(C c, const char* path) { return c.below->opendir(*c.below, path); }
// Null means the end of the directory or an error, and only errno tells them apart; nothing is
// done after the call that could disturb it.
struct dirent* Readdir(C c, DIR* directory) { return c.below->readdir(*c.below, directory); }
int Closedir(C c, DIR* directory) { return c.below->closedir(*c.below, directory); }
pid_t Getpid(C c) { return c.below->getpid(*c.below); }
uid_t Geteuid(C c) { return c.below->geteuid(*c.below); }
gid_t Getegid(C c) { return c.below->getegid(*c.below); }
mode_t Umask(C c, mode_t mask) { return c.below->umask(*c.below, mask); }
int Kill(C c, pid_t pid, int signal) { return c.below->kill(*c.below, pid, signal); }
ssize_t Getrandom(C c, void* data, size_t size, unsigned flags) {
  return c.below->getrandom(*c.below, data, size, flags);
}
int ClockGettime(C c, clockid_t clock, struct timespec* now) {
  return c.below->clockGettime(*c.below, clock, now);
}
time_t Time(C c) { return c.below->time(*c.below); }
int Isatty(C c, int fd) { return c.below->isatty(*c.below, fd); }
int Tcgetattr(C c, int fd, struct termios* settings) { return c.below->tcgetattr(*c.below, fd, settings); }
int Tcsetattr(C c, int fd, int when, const struct termios* settings) {
  return c.below->tcsetattr(*c.below, fd, when, settings);
}
int Sigaction(C c, int signal, const struct sigaction* action, struct sigaction* old) {
  return c.below->sigaction(*c.below, signal, action, old);
}
int Sigprocmask(C c, int how, const sigset_t* set, sigset_t* old) {
  return c.below->sigprocmask(*c.below, how, set, old);
}
// Only a set of readable descriptors is carried; waiting for writable ones cannot be asked for
// through this table.
int Pselect(C c, int count, fd_set* readable, const struct timespec* timeout,
            const sigset_t* mask) {
  return c.below->pselect(*c.below, count, readable, timeout, mask);
}
int Getpwuid(C c, uid_t uid, struct passwd* entry, char* buffer, size_t size,
             struct passwd** found) {
  return c.below->getpwuid(*c.below, uid, entry, buffer, size, found);
}
int Setgroups(C c, size_t count, const gid_t* groups) {
  return c.below->setgroups(*c.below, count, groups);
}
int Setgid(C c, gid_t gid) { return c.below->setgid(*c.below, gid); }
int Setuid(C c, uid_t uid) { return c.below->setuid(*c.below, uid); }
int Capget(C c, cap_user_header_t header, cap_user_data_t data) {
  return c.below->capget(*c.below, header, data);
}
int Capset(C c, cap_user_header_t header, const cap_user_data_t data) {
  return c.below->capset(*c.below, header, data);
}
int KeepCapabilities(C c, bool keep) { return c.below->keepCapabilities(*c.below, keep); }

// The layers of the run, each pointing at the one below it, and the power cut the tests watch
// for.
struct Stack {
  // Filled only when power-cut rules apply; otherwise the tables above bypass it, and whatever an
  // earlier stacking left here is not reached.
  HostCalls cut;
  HostCalls dryRun;
  HostCalls names;
  // The top of the stack, where calls made through host.calls enter.
  HostCalls changes;
  std::optional<PowerCutRules> watched;
};

// Hands out a reference, since host.calls keeps a pointer into this object after the caller has
// returned.
Stack& Layers() { return OwnState<Stack>(StatePart::Stack); }

// SKAV_POWER_CUT_AT, or the tests' watch.
std::optional<PowerCutRules> PowerCut() {
  // The setting wins over a watch when both are present; 0 means that no cut was asked for.
  if (host.settings.powerCutAt > 0)
    return PowerCutRules{.namesAtOnce = host.settings.powerCutNamesAtOnce};
  return Layers().watched;
}

}  // namespace

// Keeps the address of `below`, not a copy, so that table must outlive the result. `context` is
// for the entries a layer puts in itself; the forwarders never read it. A call added to HostCalls
// needs a forwarder and a line here, in the order of the struct's members, or its entry is not set
// to pass anything on.
HostCalls PassingOn(const HostCalls& below, void* context) {
  return HostCalls{
      .below = &below,
      .context = context,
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
}

// Builds from the bottom up, as each layer needs the address of the one beneath. In a dry run
// without a power cut, a call goes through changes, names and dryRun to the base; with neither,
// names lies directly on the base. The base is kept by address and must outlive the stack.
void StackHostCalls(const HostCalls& base) {
  Stack& stack = Layers();
  // Remembered so that a later InitHost or change of watch builds on the same base.
  host.base = &base;
  const HostCalls* below = &base;
  if (std::optional<PowerCutRules> rules = PowerCut()) {
    // Lies below the dry-run layer, so it sees only those calls that the dry run passes down.
    stack.cut = PowerCutLayer(base, *rules);
    below = &stack.cut;
  }
  if (host.settings.dryRun) {
    stack.dryRun = DryRunLayer(*below);
    below = &stack.dryRun;
  }
  stack.names = NamesLayer(*below);
  stack.changes = ChangeLayer(stack.names);
  // The tables are rebuilt in place, so this address stays the same from one stacking to the next.
  host.calls = &stack.changes;
}

// The watch is stored first because StackHostCalls reads it through PowerCut; storing it alone
// would leave the present layers unchanged.
void WatchForPowerCut(PowerCutRules rules) {
  Layers().watched = rules;
  // Before any stacking there is no base yet, and the POSIX table takes its place.
  StackHostCalls(host.base ? *host.base : PosixCalls());
}

// Stacks again without the watch. A cut asked for by SKAV_POWER_CUT_AT keeps its layer, for
// PowerCut looks at that setting first.
void StopWatchingForPowerCut() {
  Layers().watched.reset();
  StackHostCalls(host.base ? *host.base : PosixCalls());
}

}  // namespace skav::platform
