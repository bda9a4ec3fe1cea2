// SPDX-License-Identifier: GPL-2.0-or-later
// Locked files: a file whose presence counts (the busy semaphore) and that the run which made it
// also holds an flock on, so that a file left by a run that is gone can be told from one that a
// live run holds. The kernel drops the lock however the run ends.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host_calls.h"
#include "platform/files_internal.h"
#include "platform/paths_internal.h"
#include "platform/platform.h"
#include "platform/testing.h"

namespace skav::platform {

namespace {

// File systems without working locks (NFS without a lock daemon, some FUSE mounts).
bool LocksRefused(int err) {
  return err == ENOLCK || err == EOPNOTSUPP || err == ENOTSUP || err == EINVAL;
}

bool HeldElsewhere(int err) { return err == EWOULDBLOCK || err == EAGAIN; }

// An exclusive lock without waiting; -1 with errno set when it is not granted.
int LockAtOnce(int fd) { return sys::flock(fd, LOCK_EX | LOCK_NB); }

void Hold(int fd, std::string_view dosPath) {
  host.lockFd = fd;
  host.lockFile = std::string(dosPath);
}

// Opens an existing file for locking: a link, directory, FIFO or device is never opened or
// followed. Returns the descriptor, or -1 with `outcome` set.
int OpenExisting(const std::string& hostPath, LockProbe& outcome) {
  struct stat st;
  if (sys::lstat(hostPath.c_str(), &st) != 0) {
    outcome = errno == ENOENT ? LockProbe::Absent : LockProbe::Unreadable;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    outcome = LockProbe::NotARegularFile;
    return -1;
  }
  // O_NONBLOCK: a FIFO put in its place meanwhile cannot make the open wait.
  int fd = sys::open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    outcome = errno == ENOENT ? LockProbe::Absent
              : errno == ELOOP ? LockProbe::NotARegularFile
                               : LockProbe::Unreadable;
    return -1;
  }
  struct stat opened;
  if (sys::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    sys::close(fd);
    outcome = LockProbe::NotARegularFile;
    return -1;
  }
  return fd;
}

// True while `fd` is still the file of that name: the run that held it may have deleted it
// between our open and our lock.
bool StillNamed(int fd, const std::string& hostPath) {
  struct stat mine, named;
  return sys::fstat(fd, &mine) == 0 && mine.st_nlink > 0 && sys::lstat(hostPath.c_str(), &named) == 0 &&
         mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

LockProbe Examine(std::string_view dosPath, bool takeOver) {
  HostPath p = ResolvePath(dosPath);
  if (p.error != kOk) return LockProbe::Absent;  // no such file can be: creating it says why
  if (p.endsInSeparator) return LockProbe::NotARegularFile;
  LockProbe outcome = LockProbe::Stale;
  int fd = OpenExisting(p.host, outcome);
  if (fd < 0) return outcome;
  if (LockAtOnce(fd) != 0) {
    int err = errno;
    sys::close(fd);
    if (HeldElsewhere(err)) return LockProbe::HeldByLiveRun;
    return LocksRefused(err) ? LockProbe::NoLocks : LockProbe::Unreadable;
  }
  if (!StillNamed(fd, p.host)) {
    sys::close(fd);
    return LockProbe::Absent;
  }
  if (takeOver) {
    ReleaseLock();
    Hold(fd, dosPath);
  } else {
    sys::close(fd);  // only a look: the lock goes again at once
  }
  return LockProbe::Stale;
}

// Where the file system refuses locks only the file's presence counts: created in one step.
FileErrorCode CreatePresenceOnly(const std::string& hostPath, std::string_view dosPath) {
  int fd = sys::open(hostPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return CodeForHostPath(errno, hostPath);
  sys::close(fd);
  host.lockFile = std::string(dosPath);
  return kOk;
}

void DiscardScratch(int fd, const std::string& scratch) {
  sys::close(fd);
  sys::unlink(scratch.c_str());
}

}  // namespace

// The file appears under its name already locked: it is made and locked under a scratch name
// of this run's own and then given its name in one step that never replaces. So no other run
// can find it unlocked while its maker lives, and take it for one left by a run that is gone.
namespace {

FileErrorCode CreateLockedFileCode(std::string_view dosPath) {
  HostPath p = ResolvePath(dosPath);
  if (p.error != kOk) return p.error;
  if (p.endsInSeparator) return kBadName;
  int fd = -1;
  std::string scratch;
  if (FileErrorCode code = CreateScratch(HostDirectory(p.host), 0666, fd, scratch)) return code;
  ReleaseLock();
  if (LockAtOnce(fd) != 0) {
    int err = errno;
    DiscardScratch(fd, scratch);
    if (!LocksRefused(err)) return CodeForOpenFile(err);
    return CreatePresenceOnly(p.host, dosPath);
  }
  if (RenameNoReplace(scratch, p.host) != 0) {
    int err = errno;
    DiscardScratch(fd, scratch);
    return err == EEXIST ? kFileExists : CodeForHostPath(err, p.host);
  }
  Hold(fd, dosPath);
  return kOk;
}

}  // namespace

std::optional<Failure> CreateLockedFile(std::string_view dosPath) {
  FileErrorCode code = CreateLockedFileCode(dosPath);
  return FailureOf(code, "creating", dosPath);
}

LockProbe ProbeLock(std::string_view dosPath) { return Examine(dosPath, false); }

LockProbe TakeOverStaleLock(std::string_view dosPath) { return Examine(dosPath, true); }

bool HoldsLock() { return host.lockFd >= 0; }

void ReleaseLock() {
  if (host.lockFd >= 0) sys::close(host.lockFd);
  host.lockFd = -1;
}

std::optional<Failure> RemoveLockedFile() {
  if (host.lockFile.empty()) return {};
  // Deleted while still held: a run that opened the file just before cannot take it for stale.
  std::optional<Failure> failed = DeleteFile(host.lockFile);
  ReleaseLock();
  host.lockFile.clear();
  return failed;
}

}  // namespace skav::platform
