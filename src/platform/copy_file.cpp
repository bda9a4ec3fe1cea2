// SPDX-License-Identifier: GPL-2.0-or-later
// Copying a regular file: the bytes go to a scratch file beside the destination, which takes
// the source's modification time and permission bits and is then renamed into place, so that
// no half-written file ever carries the real name and nothing is ever written through a link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/host_calls.h"
#include "platform/files_internal.h"
#include "platform/paths_internal.h"
#include "platform/platform.h"
#include "platform/state.h"

namespace skav::platform {

namespace {

// Copies the bytes of `in` to `out`: in the kernel where it can, else through a buffer, adding
// their count to `copied`. On a failure the caller removes the partial copy.
FileErrorCode CopyContents(int in, int out, uint64_t size, uint64_t& copied) {
  bool kernel = true;
  std::vector<char>& buffer = OwnState<std::vector<char>>(StatePart::Copy);
  for (;;) {
    ssize_t n = -1;
    if (kernel) {
      n = sys::copyFileRange(in, nullptr, out, 1 << 30);
      if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
        kernel = false;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return CodeForOpenFile(errno);
    } else {
      if (buffer.empty()) buffer.resize(1 << 20);
      size_t want = size > 0 && size < buffer.size() ? static_cast<size_t>(size) : buffer.size();
      n = sys::read(in, buffer.data(), want);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return CodeForOpenFile(errno);
      std::string_view got(buffer.data(), static_cast<size_t>(n));
      if (FileErrorCode code = WriteAll(out, got)) return code;
    }
    if (n == 0) return kOk;
    copied += static_cast<uint64_t>(n);
  }
}

// The source's permission bits and times. A read-only source gives a writable copy, as DOS
// COPY never copies the read-only attribute: the copy can be taken back or moved on. (A host
// without modes keeps its own.)
FileErrorCode KeepModeAndTimes(int out, const struct stat& st) {
  (void)sys::fchmod(out, (st.st_mode & 0777) | S_IWUSR);
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  return sys::futimens(out, times) == 0 ? kOk : CodeForOpenFile(errno);
}

// Renames the finished scratch file to `to`, replacing what is there or never.
FileErrorCode PutInPlace(const std::string& scratch, const std::string& to, bool replace) {
  int done = replace ? sys::rename(scratch.c_str(), to.c_str()) : RenameNoReplace(scratch, to);
  return done == 0 ? kOk : CodeForHostPath(errno, to);
}

// True when the copy holds the source whole: every byte of the size the source had when it
// was opened, and the source unchanged since (a file still written to is no file to copy).
bool CopiedWhole(int in, const struct stat& st, uint64_t copied) {
  struct stat after;
  return copied == static_cast<uint64_t>(st.st_size) && sys::fstat(in, &after) == 0 &&
         after.st_size == st.st_size && after.st_mtim.tv_sec == st.st_mtim.tv_sec &&
         after.st_mtim.tv_nsec == st.st_mtim.tv_nsec;
}

}  // namespace

FileErrorCode CopyOpenFile(int in, const struct stat& st, const std::string& to, bool replace,
                           CopyMade* made) {
  int out = -1;
  std::string scratch;
  // Private until complete; the source's bits come with the times.
  if (FileErrorCode code = CreateScratch(HostDirectory(to), 0600, out, scratch)) return code;
  uint64_t copied = 0;
  FileErrorCode code = CopyContents(in, out, static_cast<uint64_t>(st.st_size), copied);
  if (code == kOk && !CopiedWhole(in, st, copied)) code = kCopyNotWhole;
  if (code == kOk) code = KeepModeAndTimes(out, st);
  FileErrorCode closed = CloseDescriptor(out);
  if (code == kOk) code = closed;
  if (code == kOk) code = PutInPlace(scratch, to, replace);
  if (code != kOk) sys::unlink(scratch.c_str());
  if (made) {
    made->source = InfoOf(st);
    made->file.size = copied;
    struct stat there;
    if (code == kOk && sys::lstat(to.c_str(), &there) == 0) made->file = InfoOf(there);
  }
  return code;
}

FileErrorCode CopyHostFile(const std::string& from, const std::string& to, bool replace) {
  int in = -1;
  struct stat st;
  if (FileErrorCode code = OpenRegular(from, O_RDONLY, in, st)) return code;
  FileErrorCode code = CopyOpenFile(in, st, to, replace);
  sys::close(in);
  return code == kCopyNotWhole ? kAccessError : code;
}

bool Replaceable(const struct stat& target) {
  if (S_ISLNK(target.st_mode)) return true;
  return S_ISREG(target.st_mode) && (target.st_mode & S_IWUSR) != 0;
}

namespace {

FileErrorCode CopyFileCode(std::string_view fromDos, std::string_view toDos, bool replace,
                           CopyMade* made) {
  HostPath from = ResolvePath(fromDos);
  if (from.error != kOk) return from.error;
  HostPath to = ResolvePath(toDos);
  if (to.error != kOk) return to.error;
  if (to.endsInSeparator) return kBadName;
  int in = -1;
  struct stat st;
  if (FileErrorCode code = OpenRegular(from.host, O_RDONLY, in, st)) return code;
  FileErrorCode code = kOk;
  struct stat there;
  if (to.exists && sys::lstat(to.host.c_str(), &there) == 0) {
    if (!replace) code = kFileExists;
    else if (SameFile(st, there) || !Replaceable(there)) code = kAccessError;
  }
  std::string target = DestinationFor(from, to);
  CopyMade found;
  if (code == kOk) code = CopyOpenFile(in, st, target, replace, &found);
  sys::close(in);
  if (code == kCopyNotWhole) code = made ? kOk : kAccessError;  // `made` tells it by the size
  if (made) {
    *made = found;
    // The name the copy was made with, as its directory lists it: an alias or letter case that
    // `to` reached it by may be another file's there.
    std::string dosName = DosNameIn(HostDirectory(target), HostName(target));
    if (found.file.kind == FileKind::Regular)
      made->dosPath = dosName.empty() ? std::string(toDos) : DosDirectoryPart(toDos) + dosName;
  }
  return code;
}

}  // namespace

std::optional<Failure> CopyFile(std::string_view fromDos, std::string_view toDos, bool replace,
                                CopyMade* made) {
  FileErrorCode code = CopyFileCode(fromDos, toDos, replace, made);
  return FailureOf(code, "copying", fromDos);
}

}  // namespace skav::platform
