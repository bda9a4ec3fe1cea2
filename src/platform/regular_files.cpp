// SPDX-License-Identifier: GPL-2.0-or-later
// The primitives under every file operation: only regular files are opened, a link at the end
// of a path is never followed, and scratch files are created exclusively under names of their
// own. Another process may be at work in the same directories at any moment.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/host_calls.h"
#include "platform/files_internal.h"
#include "platform/paths_internal.h"
#include "platform/platform.h"

namespace skav::platform {

namespace {

// Tries before giving up on a free scratch name. With 64 random bits a name is taken only by
// chance, so this bounds the loop on a host whose random source is broken, nothing else.
constexpr int kScratchAttempts = 100;

// ".skav-<pid>-<16 lowercase hex digits>.tmp": the random part keeps the names of coming runs
// from being guessed (and planted) by anyone who can write one of the run's directories; the
// pid tells a later run whether the run that made it is gone. The leading dot keeps it out of
// every DIR listing.
std::string NextScratchName() {
  return std::string(kScratchPrefix) + std::to_string(sys::getpid()) + "-" + RandomHex16() +
         std::string(kScratchSuffix);
}

// The scratch file beside `besideDosPath`: created, with its DOS path.
FileErrorCode CreateScratchBeside(std::string_view besideDosPath, int& fd,
                                  std::string& scratchDosPath) {
  if (besideDosPath.empty()) return kBadFileName;
  std::string dosDirectory = DosDirectoryPart(besideDosPath);
  std::string hostDirectory = ".";
  if (!dosDirectory.empty()) {
    HostPath directory = ResolvePath(dosDirectory);
    if (directory.error != kOk) return directory.error;
    hostDirectory = directory.host;
  }
  std::string hostPath;
  if (FileErrorCode code = CreateScratch(hostDirectory, 0666, fd, hostPath)) return code;
  scratchDosPath = dosDirectory + HostName(hostPath);
  return kOk;
}

}  // namespace

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISDIR(mode)) return FileKind::Directory;
  if (S_ISLNK(mode)) return FileKind::Link;
  return FileKind::Other;
}

FileErrorCode OpenRegular(const std::string& hostPath, int flags, int& fd, struct stat& st,
                          mode_t mode) {
  fd = sys::open(hostPath.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) {
    int err = errno;
    struct stat there;
    if (sys::lstat(hostPath.c_str(), &there) == 0 && !S_ISREG(there.st_mode)) return kAccessError;
    return CodeForHostPath(err, hostPath);
  }
  FileErrorCode code = kOk;
  if (sys::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    code = kAccessError;
  } else {
    int status = sys::fcntl(fd, F_GETFL);
    if (status < 0 || sys::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) code = CodeForOpenFile(errno);
  }
  if (code != kOk) {
    sys::close(fd);
    fd = -1;
  }
  return code;
}

FileErrorCode CloseDescriptor(int fd) {
  if (sys::close(fd) == 0 || errno == EINTR) return kOk;  // after EINTR, Linux has closed it
  return CodeForOpenFile(errno);
}

FileErrorCode CreateScratch(const std::string& hostDir, mode_t mode, int& fd,
                            std::string& hostPath) {
  std::string prefix = hostDir == "/" ? std::string("/") : hostDir + "/";
  for (int attempt = 0; attempt < kScratchAttempts; ++attempt) {
    std::string path = prefix + NextScratchName();
    fd = sys::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      hostPath = std::move(path);
      return kOk;
    }
    if (errno != EEXIST) return CodeForHostPath(errno, path);
  }
  return kFileExists;
}

namespace {

FileErrorCode OpenScratchFileCode(TextFile& file, std::string_view besideDosPath,
                                  std::string& scratchDosPath) {
  Close(file);
  int fd = -1;
  if (FileErrorCode code = CreateScratchBeside(besideDosPath, fd, scratchDosPath)) return code;
  StartTextFile(file, TextFile::Mode::Write, fd, scratchDosPath);
  return kOk;
}

}  // namespace

std::optional<Failure> OpenScratchFile(TextFile& file, std::string_view besideDosPath,
                                       std::string& scratchDosPath) {
  FileErrorCode code = OpenScratchFileCode(file, besideDosPath, scratchDosPath);
  return FailureOf(code, "creating", besideDosPath);
}

namespace {

FileErrorCode CreateScratchFileCode(std::string_view besideDosPath, std::string& scratchDosPath) {
  int fd = -1;
  if (FileErrorCode code = CreateScratchBeside(besideDosPath, fd, scratchDosPath)) return code;
  return CloseDescriptor(fd);
}

}  // namespace

std::optional<Failure> CreateScratchFile(std::string_view besideDosPath,
                                         std::string& scratchDosPath) {
  FileErrorCode code = CreateScratchFileCode(besideDosPath, scratchDosPath);
  return FailureOf(code, "creating", besideDosPath);
}

namespace {

FileErrorCode SetAsideCode(std::string_view dosPath, std::string& asideDosPath) {
  HostPath p = ResolvePath(dosPath);
  if (p.error != kOk) return p.error;
  struct stat st;
  if (sys::lstat(p.host.c_str(), &st) != 0) return CodeForHostPath(errno, p.host);
  if (!S_ISREG(st.st_mode)) return kAccessError;
  int fd = -1;
  std::string scratch;
  if (FileErrorCode code = CreateScratch(HostDirectory(p.host), 0600, fd, scratch)) return code;
  CloseDescriptor(fd);
  // The file takes the place of the empty scratch file, which held the name exclusively.
  if (sys::rename(p.host.c_str(), scratch.c_str()) != 0) {
    FileErrorCode code = CodeForHostPath(errno, p.host);
    sys::unlink(scratch.c_str());
    return code;
  }
  asideDosPath = DosDirectoryPart(dosPath) + HostName(scratch);
  return kOk;
}

}  // namespace

std::optional<Failure> SetAside(std::string_view dosPath, std::string& asideDosPath) {
  FileErrorCode code = SetAsideCode(dosPath, asideDosPath);
  return FailureOf(code, "setting aside", dosPath);
}

int RenameNoReplace(const std::string& from, const std::string& to) {
  if (sys::renameNoReplace(from.c_str(), to.c_str()) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without it: link() never replaces either.
  if (sys::link(from.c_str(), to.c_str()) != 0) return -1;
  if (sys::unlink(from.c_str()) != 0) {
    int err = errno;
    sys::unlink(to.c_str());
    errno = err;
    return -1;
  }
  return 0;
}

}  // namespace skav::platform
