// SPDX-License-Identifier: GPL-2.0-or-later
// FileErrorCode: the host's errno mapped to the numeric codes that the program tests and shows,
// and the texts of failures.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/host_layers.h"
#include "platform/files_internal.h"
#include "platform/paths_internal.h"
#include "platform/platform.h"

namespace skav::platform {

namespace {

// Every error text of the program: the name that failure lines give a code, and the reason that a
// failed write check shows for it (none: the check shows the code as unknown).
struct ErrorTexts {
  FileErrorCode code;
  const char* name;
  const char* checkReason;
};

constexpr ErrorTexts kErrorTexts[] = {
    {kOutOfMemory, "Out of memory", nullptr},
    {kBadFileName, "Bad file name or number", nullptr},
    {kFileNotFound, "File not found", nullptr},
    {kDeviceIoError, "Device I/O error", "Device I\\O error"},
    {kFileExists, "File already exists", nullptr},
    {kDiskFull, "Disk full", "Disk full"},
    {kBadName, "Bad file name", nullptr},
    {kDeviceUnavailable, "Device unavailable", "Device unavailabe"},
    {kPermissionDenied, "Permission denied", "Access denied"},
    {kDiskNotReady, "Disk not ready", "Disk not ready"},
    {kDiskMediaError, "Disk-media error", "Disk-media error"},
    {kAccessError, "Path/File access error", "Path\\File access error"},
    {kPathNotFound, "Path not found", "Path not found"},
};

const ErrorTexts* TextsOf(FileErrorCode code) {
  for (const ErrorTexts& texts : kErrorTexts)
    if (texts.code == code) return &texts;
  return nullptr;
}

}  // namespace

std::string FailureText(const Failure& failure) {
  const ErrorTexts* texts = TextsOf(failure.code);
  std::string text = std::string(texts ? texts->name : "Error") + " (" +
                     std::to_string(failure.code) + ")";
  if (failure.operation.empty() && failure.path.empty()) return text;
  return text + " " + failure.operation + " " + failure.path;
}

std::string ErrorText(FileErrorCode code) { return FailureText({code, "", ""}); }

std::string CheckReason(FileErrorCode code) {
  const ErrorTexts* texts = TextsOf(code);
  return texts && texts->checkReason ? texts->checkReason : "";
}

FileErrorCode CodeFromErrno(int err, bool itemExists, bool itemReadOnlyOrDir, bool parentExists) {
  switch (err) {
    case kInjectedErrno: return InjectedCode();
    case ENOENT: return parentExists ? kFileNotFound : kPathNotFound;
    case ENOTDIR: return kPathNotFound;
    case ENOSPC:
    case EDQUOT: return kDiskFull;
    case EIO: return kDeviceIoError;
    case ENXIO:
    case ENODEV: return kDeviceUnavailable;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ: return kBadName;
    case EACCES:
    case EPERM:
    case EROFS: return itemExists && itemReadOnlyOrDir ? kAccessError : kPermissionDenied;
    case EEXIST: return kFileExists;
    default: return kAccessError;
  }
}

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".", so the result is never empty and can
// be passed to a stat.
std::string HostDirectory(const std::string& hostPath) {
  size_t slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

std::string HostName(const std::string& hostPath) {
  size_t slash = hostPath.find_last_of('/');
  return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

FileErrorCode CodeForHostPath(int err, const std::string& hostPath) {
  struct stat st;
  bool exists = sys::lstat(hostPath.c_str(), &st) == 0;
  bool readOnlyOrDir = exists && (S_ISDIR(st.st_mode) || (st.st_mode & S_IWUSR) == 0);
  struct stat parent;
  // The parent directory may be reached through a link, as any directory.
  bool parentExists = sys::fstatat(AT_FDCWD, HostDirectory(hostPath).c_str(), &parent, 0) == 0 &&
                      S_ISDIR(parent.st_mode);
  return CodeFromErrno(err, exists, readOnlyOrDir, parentExists);
}

FileErrorCode CodeForOpenFile(int err) {
  // No name is involved once the file is open: EINVAL says nothing about a name here.
  if (err == EINVAL) return kAccessError;
  // With these flags ENOENT becomes kFileNotFound and EACCES becomes kPermissionDenied.
  return CodeFromErrno(err, true, false, true);
}

}  // namespace skav::platform
