// SPDX-License-Identifier: GPL-2.0-or-later
// Syncing to the disk: everything of a file system, at the points where a step of the program
// commits.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files_internal.h"
#include "platform/host_calls.h"
#include "platform/paths_internal.h"
#include "platform/platform.h"

namespace skav::platform {

namespace {

// A sync the file system has no use for (a pipe, a file system that refuses it) is no error.
bool NothingToSync(int err) { return err == EINVAL || err == EROFS || err == ENOTSUP; }

}  // namespace

FileErrorCode SyncFileSystem(const std::string& hostDir) {
  // O_DIRECTORY: only a directory opens, never a FIFO or a device; a directory reached through a
  // link is followed on purpose, since its file system is the one to sync.
  int fd = sys::open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return CodeForHostPath(errno, hostDir);
  FileErrorCode code = kOk;
  if (sys::syncfs(fd) != 0 && !NothingToSync(errno)) code = CodeForOpenFile(errno);
  sys::close(fd);
  return code;
}

std::optional<Failure> SyncDriveOf(std::string_view dosDirectory) {
  HostPath p = ResolvePath(dosDirectory);
  FileErrorCode code = p.error != kOk ? p.error : SyncFileSystem(p.host);
  return FailureOf(code, "syncing", dosDirectory);
}

std::optional<Failure> CommitFile(std::string_view from, std::string_view to) {
  // Everything before the step (the finished file's bytes among it) is on the disk before the
  // step's name can be. Each failure is the step's, as a failed rename.
  std::optional<Failure> failed = SyncChanges();
  if (!failed) failed = ReplaceFile(from, to);
  if (!failed) failed = SyncChanges();
  if (failed) return Failure{failed->code, "renaming", std::string(from)};
  return {};
}

}  // namespace skav::platform
