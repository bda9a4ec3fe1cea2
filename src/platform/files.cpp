// SPDX-License-Identifier: GPL-2.0-or-later
// Text files and file operations over DOS paths. Reading is buffered; writing is buffered too,
// except that with SKAV_CRASH_AT (or a fault rule waiting for a write) every line goes to the
// host as a change of its own, so that a crash leaves on disk exactly the changes made before
// it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host_layers.h"
#include "platform/files_internal.h"
#include "platform/paths_internal.h"
#include "platform/platform.h"

namespace skav::platform {

namespace {

constexpr size_t kChunk = 1 << 16;

FileErrorCode Flush(TextFile& file) {
  FileErrorCode code = WriteAll(file.fd, file.buffer);
  file.buffer.clear();
  return code;
}

// DOS refuses to write or delete a read-only file, whoever asks; so does SKAV, even as root.
// Anything but a regular file is no file to write or delete at all.
FileErrorCode RefuseUnwritable(const std::string& hostPath) {
  struct stat st;
  if (sys::lstat(hostPath.c_str(), &st) != 0) return kOk;
  if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return kAccessError;
  return kOk;
}

// The lstat of the path `p` reaches, or of the one its lookup just took (`last`).
int StatOf(const HostPath& p, const LastComponent& last, struct stat& st) {
  if (!last.known) return sys::lstat(p.host.c_str(), &st);
  if (!p.exists) {
    errno = last.err;
    return -1;
  }
  st = last.st;
  return 0;
}

}  // namespace

FileErrorCode WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = sys::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return CodeForOpenFile(errno);
    if (n == 0) return CodeForOpenFile(EIO);
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return kOk;
}

TextRead ReadText(int fd, char* into, size_t room) {
  TextRead read;
  ssize_t n;
  do {
    n = sys::read(fd, into, room);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    read.ended = true;
    if (n < 0) read.error = CodeForOpenFile(errno);
    return read;
  }
  read.got = static_cast<size_t>(n);
  if (const void* eof = std::memchr(into, '\x1A', read.got)) {
    read.got = static_cast<size_t>(static_cast<const char*>(eof) - into);
    read.ended = read.ctrlZ = true;
  }
  return read;
}

void StartTextFile(TextFile& file, TextFile::Mode mode, int fd, std::string_view dosPath) {
  file.mode = mode;
  file.fd = fd;
  file.path = std::string(dosPath);
  file.buffer.clear();
  file.position = 0;
  file.atEnd = false;
  file.error = kOk;
}

namespace {

FileErrorCode OpenOutput(TextFile& file, std::string_view dosPath, bool append) {
  Close(file);
  HostPath p = ResolvePath(dosPath);
  if (p.error != kOk) return p.error;
  if (p.endsInSeparator) return kBadName;
  if (FileErrorCode refused = RefuseUnwritable(p.host)) return refused;
  int fd = -1;
  struct stat st;
  // Another run may create a missing file between the two opens: then it is appended to.
  for (int attempt = 0; append; ++attempt) {
    FileErrorCode code = OpenRegular(p.host, O_WRONLY | O_APPEND, fd, st);
    if (code == kOk) {
      StartTextFile(file, TextFile::Mode::Write, fd, dosPath);
      return kOk;
    }
    if (code != kFileNotFound) return code;
    code = OpenRegular(p.host, O_WRONLY | O_CREAT | O_APPEND | O_EXCL, fd, st);
    if (code == kOk) break;
    if (code != kFileExists || attempt == 1) return code;
  }
  if (!append)
    if (FileErrorCode code = OpenRegular(p.host, O_WRONLY | O_CREAT, fd, st)) return code;
  // Emptied only once it is known to be a regular file.
  if (st.st_size > 0 && sys::ftruncate(fd, 0) != 0) {
    int err = errno;
    sys::close(fd);
    return CodeForOpenFile(err);
  }
  StartTextFile(file, TextFile::Mode::Write, fd, dosPath);
  return kOk;
}

// Reads more bytes into the buffer; false at the end of the file or on an error. A Ctrl-Z ends
// the file: the buffer is cut there and nothing more is read.
bool Fill(TextFile& file) {
  if (file.atEnd) return false;
  if (file.position > 0) {
    file.buffer.erase(0, file.position);
    file.position = 0;
  }
  size_t old = file.buffer.size();
  file.buffer.resize(old + kChunk);
  TextRead read = ReadText(file.fd, file.buffer.data() + old, kChunk);
  file.buffer.resize(old + read.got);
  file.atEnd = read.ended;
  file.error = read.error;
  return read.got > 0;
}

}  // namespace

bool IsOpen(const TextFile& file) { return file.mode != TextFile::Mode::Closed; }

namespace {

FileErrorCode OpenForReadingCode(TextFile& file, std::string_view dosPath) {
  Close(file);
  HostPath p = ResolvePath(dosPath);
  if (p.error != kOk) return p.error;
  int fd = -1;
  struct stat st;
  if (FileErrorCode code = OpenRegular(p.host, O_RDONLY, fd, st)) return code;
  StartTextFile(file, TextFile::Mode::Read, fd, dosPath);
  return kOk;
}

}  // namespace

std::optional<Failure> OpenForReading(TextFile& file, std::string_view dosPath) {
  FileErrorCode code = OpenForReadingCode(file, dosPath);
  return FailureOf(code, "opening", dosPath);
}

std::optional<Failure> OpenForWriting(TextFile& file, std::string_view dosPath) {
  return FailureOf(OpenOutput(file, dosPath, false), "opening", dosPath);
}

std::optional<Failure> OpenForAppending(TextFile& file, std::string_view dosPath) {
  return FailureOf(OpenOutput(file, dosPath, true), "opening", dosPath);
}

bool ReadLine(TextFile& file, std::string& line) {
  if (file.mode != TextFile::Mode::Read) return false;
  size_t scanFrom = file.position;
  for (;;) {
    const std::string& b = file.buffer;
    const void* lf = std::memchr(b.data() + scanFrom, '\n', b.size() - scanFrom);
    if (lf) {
      size_t stop = static_cast<size_t>(static_cast<const char*>(lf) - b.data());
      line = LineBeforeEnd(std::string_view(b).substr(file.position, stop - file.position));
      file.position = stop + 1;
      return true;
    }
    size_t scanned = b.size() - file.position;
    if (!Fill(file)) {
      if (file.error != kOk || file.position >= file.buffer.size()) return false;
      line.assign(file.buffer, file.position, std::string::npos);  // a last line without end
      file.position = file.buffer.size();
      return true;
    }
    scanFrom = file.position + scanned;
  }
}

namespace {

FileErrorCode WriteLineCode(TextFile& file, std::string_view text) {
  if (file.mode != TextFile::Mode::Write) return kBadFileName;
  bool alone = WriteEachChange();  // the line goes to the host as a change of its own
  if (alone && !file.buffer.empty())
    if (FileErrorCode code = Flush(file)) return code;
  file.buffer.append(text);
  file.buffer.append("\r\n");
  if (alone || file.buffer.size() >= kChunk) return Flush(file);
  return kOk;
}

}  // namespace

std::optional<Failure> WriteLine(TextFile& file, std::string_view text) {
  FileErrorCode code = WriteLineCode(file, text);
  return FailureOf(code, "writing", file.path);
}

std::optional<Failure> FlushFile(TextFile& file) {
  FileErrorCode code = file.mode != TextFile::Mode::Write ? kBadFileName : Flush(file);
  return FailureOf(code, "writing", file.path);
}

namespace {

FileErrorCode CloseCode(TextFile& file) {
  if (file.mode == TextFile::Mode::Closed) return kOk;
  FileErrorCode code = file.mode == TextFile::Mode::Write ? Flush(file) : kOk;
  FileErrorCode closed = CloseDescriptor(file.fd);
  if (code == kOk) code = closed;
  file.fd = -1;
  file.mode = TextFile::Mode::Closed;
  file.buffer.clear();
  file.buffer.shrink_to_fit();
  file.position = 0;
  return code;
}

}  // namespace

std::optional<Failure> Close(TextFile& file) {
  FileErrorCode code = CloseCode(file);
  return FailureOf(code, "closing", file.path);
}

// Nothing is allocated for a failure here: the destructor may run while the stack unwinds from
// an allocation that failed.
TextFile::~TextFile() { CloseCode(*this); }

FileErrorCode CreateNewFile(std::string_view dosPath) {
  HostPath p = ResolvePath(dosPath);
  if (p.error != kOk) return p.error;
  if (p.endsInSeparator) return kBadName;
  int fd = sys::open(p.host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return CodeForHostPath(errno, p.host);
  return CloseDescriptor(fd);
}

namespace {

FileErrorCode DeleteFileCode(std::string_view dosPath) {
  LastComponent last;
  HostPath p = ResolvePath(dosPath, last);
  if (p.error != kOk) return p.error;
  struct stat st;
  if (StatOf(p, last, st) != 0) return CodeForHostPath(errno, p.host);
  if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return kAccessError;
  if (sys::unlink(p.host.c_str()) != 0) return CodeForHostPath(errno, p.host);
  return kOk;
}

}  // namespace

std::optional<Failure> DeleteFile(std::string_view dosPath) {
  FileErrorCode code = DeleteFileCode(dosPath);
  return FailureOf(code, "deleting", dosPath);
}

namespace {

FileErrorCode CutFileCode(std::string_view dosPath, uint64_t size) {
  HostPath p = ResolvePath(dosPath);
  if (p.error != kOk) return p.error;
  int fd = -1;
  struct stat st;
  if (FileErrorCode code = OpenRegular(p.host, O_WRONLY, fd, st)) return code;
  // A read-only file is never written, by root neither.
  FileErrorCode code = (st.st_mode & S_IWUSR) == 0 ? kAccessError : kOk;
  if (code == kOk && static_cast<uint64_t>(st.st_size) > size &&
      sys::ftruncate(fd, static_cast<off_t>(size)) != 0)
    code = CodeForOpenFile(errno);
  sys::close(fd);
  return code;
}

}  // namespace

std::optional<Failure> CutFile(std::string_view dosPath, uint64_t size) {
  FileErrorCode code = CutFileCode(dosPath, size);
  return FailureOf(code, "cutting", dosPath);
}

// The destination's host path: it keeps the source's host name when it names the same file
// (in another letter case, or by the source's DOS alias).
std::string DestinationFor(const HostPath& from, const HostPath& to) {
  if (to.exists) return to.host;
  std::string fromName = HostName(from.host);
  std::string toName = HostName(to.host);
  if (!EqualIgnoringCase(fromName, toName) && !EqualIgnoringCase(from.alias, toName))
    return to.host;
  size_t slash = to.host.find_last_of('/');
  return slash == std::string::npos ? fromName : to.host.substr(0, slash + 1) + fromName;
}

namespace {

// A rename that the host refused across file systems, done as a copy and a delete (keeping the
// file's time). A source that cannot be deleted takes its copy back, so that a failed rename
// leaves the file in one place.
FileErrorCode MoveAcrossFileSystems(const std::string& from, const std::string& target,
                                    bool replace) {
  if (FileErrorCode code = CopyHostFile(from, target, replace)) return code;
  if (sys::unlink(from.c_str()) != 0) {
    FileErrorCode code = CodeForHostPath(errno, from);
    sys::unlink(target.c_str());
    return code;
  }
  return kOk;
}

// The refusals of RenameNoReplace that a copy and a delete get past: another file system, or
// one without hard links for its fallback.
bool CrossesFileSystems(int err) {
  return err == EXDEV || err == EPERM || err == ENOTSUP || err == EMLINK;
}

// The source's look is the arrival check's when that was its last step (a rename works on the
// name, as that look did); the destination's exact name is the rename's own test.
FileErrorCode RenameFileCode(std::string_view fromDos, std::string_view toDos) {
  LastComponent last;
  HostPath from;
  if (!TakeLook(fromDos, from, last)) from = ResolvePath(fromDos, last);
  if (from.error != kOk) return from.error;
  HostPath to = ResolveNameToTake(toDos);
  if (to.error != kOk) return to.error;
  if (to.endsInSeparator) return kBadName;
  struct stat st;
  if (StatOf(from, last, st) != 0) return CodeForHostPath(errno, from.host);
  if (!S_ISREG(st.st_mode)) return kAccessError;
  if (to.exists) return kFileExists;  // never replaces
  std::string target = DestinationFor(from, to);
  if (target != to.host) {
    // The source's spelling is taken instead: the name as given may be there after all.
    to = ResolvePath(toDos);
    if (to.exists) return kFileExists;
    target = DestinationFor(from, to);
  }
  if (RenameNoReplace(from.host, target) == 0) return kOk;
  int err = errno;
  if (err == EEXIST) return kFileExists;
  if (!CrossesFileSystems(err)) return CodeForHostPath(err, target);
  // Another file system says so before it looks at the name: a copy goes over nothing.
  struct stat there;
  if (sys::lstat(target.c_str(), &there) == 0) return kFileExists;
  return MoveAcrossFileSystems(from.host, target, false);
}

}  // namespace

std::optional<Failure> RenameFile(std::string_view fromDos, std::string_view toDos) {
  FileErrorCode code = RenameFileCode(fromDos, toDos);
  return FailureOf(code, "renaming", fromDos);
}

namespace {

FileErrorCode RenameReplacingCode(std::string_view fromDos, std::string_view toDos) {
  LastComponent last;
  HostPath from = ResolvePath(fromDos, last);
  if (from.error != kOk) return from.error;
  HostPath to = ResolvePath(toDos);
  if (to.error != kOk) return to.error;
  if (!to.exists || to.endsInSeparator) return RenameFileCode(fromDos, toDos);
  struct stat st;
  struct stat there;
  if (StatOf(from, last, st) != 0) return CodeForHostPath(errno, from.host);
  if (sys::lstat(to.host.c_str(), &there) != 0) return CodeForHostPath(errno, to.host);
  // Only a writable regular file that is not the source itself (a rename between two links of
  // one file would do nothing and say it worked).
  if (!S_ISREG(st.st_mode) || !S_ISREG(there.st_mode) || (there.st_mode & S_IWUSR) == 0 ||
      SameFile(st, there))
    return kAccessError;
  if (sys::rename(from.host.c_str(), to.host.c_str()) == 0) return kOk;
  // rename() itself says EXDEV only across file systems (EPERM is a sticky directory's no).
  int err = errno;
  if (err != EXDEV) return CodeForHostPath(err, to.host);
  // The copy replaces the older file before the source goes: a source that plainly cannot go
  // (its directory not writable) is refused before anything is replaced.
  if (sys::faccessat(AT_FDCWD, HostDirectory(from.host).c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return CodeForHostPath(errno, from.host);
  return MoveAcrossFileSystems(from.host, to.host, true);
}

}  // namespace

std::optional<Failure> RenameReplacing(std::string_view fromDos, std::string_view toDos) {
  FileErrorCode code = RenameReplacingCode(fromDos, toDos);
  return FailureOf(code, "renaming", fromDos);
}

namespace {

FileErrorCode ReplaceFileCode(std::string_view fromDos, std::string_view toDos) {
  HostPath from = ResolvePath(fromDos);
  if (from.error != kOk) return from.error;
  HostPath to = ResolvePath(toDos);
  if (to.error != kOk) return to.error;
  struct stat st;
  if (sys::lstat(from.host.c_str(), &st) != 0) return CodeForHostPath(errno, from.host);
  if (!S_ISREG(st.st_mode)) return kAccessError;
  if (sys::rename(from.host.c_str(), to.host.c_str()) != 0) return CodeForHostPath(errno, from.host);
  return kOk;
}

}  // namespace

std::optional<Failure> ReplaceFile(std::string_view fromDos, std::string_view toDos) {
  FileErrorCode code = ReplaceFileCode(fromDos, toDos);
  return FailureOf(code, "renaming", fromDos);
}

bool FileExists(std::string_view dosPath) {
  FileKind kind = GetFileInfo(dosPath).kind;
  return kind != FileKind::Missing && kind != FileKind::Directory;
}

FileInfo GetFileInfo(std::string_view dosPath) {
  FileInfo info;
  LastComponent last;
  HostPath p = ResolvePath(dosPath, last);
  struct stat st;
  if (p.error != kOk || StatOf(p, last, st) != 0) return info;
  return InfoOf(st);
}

FileInfo InfoOf(const struct stat& st) {
  FileInfo info;
  info.exists = true;
  info.kind = KindOf(st.st_mode);
  info.isDirectory = info.kind == FileKind::Directory;
  info.readOnly = (st.st_mode & S_IWUSR) == 0;
  info.size = static_cast<uint64_t>(st.st_size);
  info.modified = st.st_mtime;
  info.device = static_cast<uint64_t>(st.st_dev);
  info.inode = static_cast<uint64_t>(st.st_ino);
  info.owner = static_cast<uint32_t>(st.st_uid);
  info.permissions = static_cast<uint32_t>(st.st_mode & 07777);
  return info;
}

namespace {

FileErrorCode RefuseOthersWriteCode(const TextFile& file) {
  struct stat st;
  if (file.fd < 0 || sys::fstat(file.fd, &st) != 0) return kAccessError;
  if ((st.st_mode & 022) == 0) return kOk;
  if (sys::fchmod(file.fd, st.st_mode & 07755) != 0) return CodeForOpenFile(errno);
  return kOk;
}

}  // namespace

std::optional<Failure> RefuseOthersWrite(const TextFile& file) {
  FileErrorCode code = RefuseOthersWriteCode(file);
  return FailureOf(code, "opening", file.path);
}

FileInfo OpenFileInfo(const TextFile& file) {
  struct stat st;
  if (file.fd < 0 || sys::fstat(file.fd, &st) != 0) return {};
  return InfoOf(st);
}

FileInfo DirectoryInfo(std::string_view dosPath) {
  HostPath p = ResolvePath(dosPath);
  struct stat st;
  if (p.error != kOk || sys::stat(p.host.c_str(), &st) != 0) return {};
  return InfoOf(st);
}

uint32_t RunUser() { return static_cast<uint32_t>(EffectiveUser()); }

}  // namespace skav::platform
