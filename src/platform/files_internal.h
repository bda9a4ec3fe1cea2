// SPDX-License-Identifier: GPL-2.0-or-later
// Inside the platform layer: the primitives that the file operations and COPY share. Only
// regular files are files here: a link is never followed at the end of a path, and a FIFO,
// socket or device is never opened, so nothing can hang on one or be read through one.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace skav::platform {

// The code for an error of a read, write, close or other call on an open file.
FileErrorCode CodeForOpenFile(int err);

// The kind of a host file from its lstat mode.
FileKind KindOf(mode_t mode);

// What GetFileInfo says of a file with that lstat (or fstat).
FileInfo InfoOf(const struct stat& st);

// Opens host path `hostPath` with `flags` (O_RDONLY, O_WRONLY, O_CREAT, ...) only when it is a
// regular file: never through a link, never blocking on a FIFO; anything but a regular file is
// refused with 75. `st` receives the open file's status; the descriptor blocks as usual.
FileErrorCode OpenRegular(const std::string& hostPath, int flags, int& fd, struct stat& st,
                          mode_t mode = 0666);

// Makes `file` the open text file of descriptor `fd`, opened with `dosPath`.
void StartTextFile(TextFile& file, TextFile::Mode mode, int fd, std::string_view dosPath);

// Writes all of `bytes` to descriptor `fd`, going on after an interrupted or partial write: kOk,
// or the code of the write's error (a write that takes nothing counts as an I/O error).
FileErrorCode WriteAll(int fd, std::string_view bytes);

// One read of a text file: up to `room` bytes into `into`, of which only those before a Ctrl-Z
// count, for a Ctrl-Z ends the text.
struct TextRead {
  size_t got = 0;          // the text bytes read
  bool ended = false;      // the end of the file, a Ctrl-Z or an error: nothing more to read
  bool ctrlZ = false;      // a Ctrl-Z ended it
  FileErrorCode error = kOk;
};
TextRead ReadText(int fd, char* into, size_t room);

// The text of a line from the bytes before its LF: a CR just before the LF is part of the line end.
inline std::string_view LineBeforeEnd(std::string_view bytes) {
  return bytes.ends_with('\r') ? bytes.substr(0, bytes.size() - 1) : bytes;
}

// Closes a descriptor: kOk, or the code of its error (EINTR leaves it closed: no error).
FileErrorCode CloseDescriptor(int fd);

// Creates a new empty scratch file in host directory `hostDir`, exclusively and never through
// a link, under a name that no other run uses and that DIR never lists; counts the change.
// `hostPath` receives its path, `fd` a descriptor open for writing.
FileErrorCode CreateScratch(const std::string& hostDir, mode_t mode, int& fd,
                            std::string& hostPath);

// Every scratch name is kScratchPrefix, the pid of the run that made it, "-", 16 lowercase hex
// digits of RandomHex16 and kScratchSuffix; no other name is ever taken for one.
inline constexpr std::string_view kScratchPrefix = ".skav-";
inline constexpr std::string_view kScratchSuffix = ".tmp";

// 16 lowercase hex digits from the host's random source.
std::string RandomHex16();

// True when the file system of `fd` is one that several hosts may share (NFS, SMB, Ceph, FUSE
// and the like), or cannot be told: there a pid names a process of some host, and the locks of
// other hosts' processes are not listed in /proc/locks.
bool SharedByHosts(int fd);
struct HostCalls;
bool SharedByHosts(const HostCalls& calls, int fd);  // asked of `calls`: a layer's table below it

// The pid in a scratch name of exactly that pattern; 0 for any other name.
long ScratchNamePid(std::string_view name);

// The run's effective user id, read from the host once (run_user.cpp).
uid_t EffectiveUser();

// Moves host file `from` to `to` in one step, never replacing `to`; -1 with errno set on failure.
int RenameNoReplace(const std::string& from, const std::string& to);

// CopyOpenFile's code for a copy that did not get the source whole (it changed meanwhile).
constexpr FileErrorCode kCopyNotWhole = -1;

// Copies the regular file open as `in` (status `st`) to host path `to` through a scratch file
// beside it, keeping the modification time and permission bits, and renames the scratch into
// place: replacing `to` (a link there is replaced itself, never written through) or, without
// `replace`, never (58). Only a whole copy is put in place (kCopyNotWhole otherwise), so that
// nothing is replaced by less than the source. The scratch is removed on every failure.
// `made`, when given, receives the source's status, and the copy's as it lies at `to` (or
// only the count of bytes it received, when it was not put in place).
FileErrorCode CopyOpenFile(int in, const struct stat& st, const std::string& to, bool replace,
                           CopyMade* made = nullptr);

// CopyOpenFile from host path `from`, which must be a regular file (never a link); a copy not
// whole is refused with 75.
FileErrorCode CopyHostFile(const std::string& from, const std::string& to, bool replace);

// Everything of the file system host directory `hostDir` lies on.
FileErrorCode SyncFileSystem(const std::string& hostDir);

// True when a file of status `target` may be replaced by a copy: a writable regular file or a
// link (replaced itself); never a directory, read-only file, FIFO, socket or device.
bool Replaceable(const struct stat& target);

// True when two statuses are of the same file.
inline bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace skav::platform
