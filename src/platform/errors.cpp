// SPDX-License-Identifier: GPL-2.0-or-later
// FileErrorCode: the host's errno mapped to the numeric codes that the program tests and shows.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/host_layers.h"
#include "platform/files_internal.h"
#include "platform/paths_internal.h"
#include "platform/platform.h"

namespace skav::platform {

std::string ErrorName(FileErrorCode code) {
  switch (code) {
    case kOutOfMemory: return "Out of memory";
    case kBadFileName: return "Bad file name or number";
    case kFileNotFound: return "File not found";
    case kDeviceIoError: return "Device I/O error";
    case kFileExists: return "File already exists";
    case kDiskFull: return "Disk full";
    case kBadName: return "Bad file name";
    case kDeviceUnavailable: return "Device unavailable";
    case kPermissionDenied: return "Permission denied";
    case kDiskNotReady: return "Disk not ready";
    case kDiskMediaError: return "Disk-media error";
    case kAccessError: return "Path/File access error";
    case kPathNotFound: return "Path not found";
    default: return "Error";
  }
}

std::string ErrorText(FileErrorCode code) {
  return ErrorName(code) + " (" + std::to_string(code) + ")";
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
  return CodeFromErrno(err, true, false, true);
}

}  // namespace skav::platform
