// Text files and file operations over DOS paths. Reading is buffered; writing is buffered too,
// except that with SKAV_CRASH_AT every line goes to the host before the change is counted, so
// that a crash leaves on disk exactly the changes made before it.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/paths_internal.h"
#include "platform/platform.h"

namespace skav::platform {

namespace {

constexpr size_t kChunk = 1 << 16;

bool WriteThrough() { return host.settings.crashAt > 0; }

FileErrorCode Flush(TextFile& file) {
  size_t done = 0;
  while (done < file.buffer.size()) {
    ssize_t n = write(file.fd, file.buffer.data() + done, file.buffer.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      file.buffer.clear();
      return err == ENOSPC || err == EDQUOT ? kDiskFull : err == EIO ? kDeviceIoError : kAccessError;
    }
    done += static_cast<size_t>(n);
  }
  file.buffer.clear();
  return kOk;
}

// DOS refuses to write or delete a read-only file, whoever asks; so does SKAV, even as root.
FileErrorCode RefuseReadOnlyOrDirectory(const std::string& hostPath) {
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0) return kOk;
  if (S_ISDIR(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return kAccessError;
  return kOk;
}

void Reset(TextFile& file, TextFile::Mode mode, int fd, std::string_view dosPath) {
  file.mode = mode;
  file.fd = fd;
  file.path = std::string(dosPath);
  file.buffer.clear();
  file.position = 0;
  file.atEnd = false;
  file.error = kOk;
}

FileErrorCode OpenOutput(TextFile& file, std::string_view dosPath, bool append) {
  Close(file);
  HostPath p = ResolvePath(dosPath);
  if (p.error != kOk) return p.error;
  if (p.endsInSeparator) return kBadName;
  if (FileErrorCode refused = RefuseReadOnlyOrDirectory(p.host)) return refused;
  int fd = -1;
  if (append) fd = open(p.host.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) {
    if (append && errno != ENOENT) return CodeForHostPath(errno, p.host);
    if (FileErrorCode injected = ChangeAllowed()) return injected;
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND | O_EXCL : O_TRUNC);
    fd = open(p.host.c_str(), flags, 0666);
    if (fd < 0) return CodeForHostPath(errno, p.host);
    NoteNameAdded(p.host);
    Reset(file, TextFile::Mode::Write, fd, dosPath);
    CountChange();  // created (or emptied)
    return kOk;
  }
  Reset(file, TextFile::Mode::Write, fd, dosPath);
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
  ssize_t n;
  do {
    n = read(file.fd, file.buffer.data() + old, kChunk);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    file.buffer.resize(old);
    file.atEnd = true;
    if (n < 0) file.error = errno == EIO ? kDeviceIoError : kAccessError;
    return false;
  }
  size_t got = static_cast<size_t>(n);
  if (const void* eof = std::memchr(file.buffer.data() + old, '\x1A', got)) {
    got = static_cast<size_t>(static_cast<const char*>(eof) - (file.buffer.data() + old));
    file.atEnd = true;
  }
  file.buffer.resize(old + got);
  return true;
}

}  // namespace

TextFile::~TextFile() { Close(*this); }

bool IsOpen(const TextFile& file) { return file.mode != TextFile::Mode::Closed; }

FileErrorCode OpenForReading(TextFile& file, std::string_view dosPath) {
  Close(file);
  HostPath p = ResolvePath(dosPath);
  if (p.error != kOk) return p.error;
  int fd = open(p.host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return CodeForHostPath(errno, p.host);
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return kAccessError;  // a directory is no file
  }
  Reset(file, TextFile::Mode::Read, fd, dosPath);
  return kOk;
}

FileErrorCode OpenForWriting(TextFile& file, std::string_view dosPath) {
  return OpenOutput(file, dosPath, false);
}

FileErrorCode OpenForAppending(TextFile& file, std::string_view dosPath) {
  return OpenOutput(file, dosPath, true);
}

bool ReadLine(TextFile& file, std::string& line) {
  if (file.mode != TextFile::Mode::Read) return false;
  size_t scanFrom = file.position;
  for (;;) {
    const std::string& b = file.buffer;
    const void* lf = std::memchr(b.data() + scanFrom, '\n', b.size() - scanFrom);
    if (lf) {
      size_t stop = static_cast<size_t>(static_cast<const char*>(lf) - b.data());
      size_t length = stop - file.position;
      if (length > 0 && b[stop - 1] == '\r') --length;
      line.assign(b, file.position, length);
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

FileErrorCode WriteLine(TextFile& file, std::string_view text) {
  if (file.mode != TextFile::Mode::Write) return kBadFileName;
  if (FileErrorCode injected = ChangeAllowed()) return injected;
  file.buffer.append(text);
  file.buffer.append("\r\n");
  FileErrorCode code = kOk;
  if (WriteThrough() || file.buffer.size() >= kChunk) code = Flush(file);
  CountChange();
  return code;
}

FileErrorCode Close(TextFile& file) {
  if (file.mode == TextFile::Mode::Closed) return kOk;
  FileErrorCode code = file.mode == TextFile::Mode::Write ? Flush(file) : kOk;
  if (close(file.fd) != 0 && code == kOk) code = errno == EIO ? kDeviceIoError : kOk;
  file.fd = -1;
  file.mode = TextFile::Mode::Closed;
  file.buffer.clear();
  file.buffer.shrink_to_fit();
  file.position = 0;
  return code;
}

FileErrorCode CreateNewFile(std::string_view dosPath) {
  HostPath p = ResolvePath(dosPath);
  if (p.error != kOk) return p.error;
  if (p.endsInSeparator) return kBadName;
  if (FileErrorCode injected = ChangeAllowed()) return injected;
  int fd = open(p.host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return CodeForHostPath(errno, p.host);
  NoteNameAdded(p.host);
  CountChange();
  return close(fd) == 0 ? kOk : kDeviceIoError;
}

FileErrorCode DeleteFile(std::string_view dosPath) {
  HostPath p = ResolvePath(dosPath);
  if (p.error != kOk) return p.error;
  struct stat st;
  if (lstat(p.host.c_str(), &st) != 0) return CodeForHostPath(errno, p.host);
  if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0))
    return kAccessError;
  if (FileErrorCode injected = ChangeAllowed()) return injected;
  if (unlink(p.host.c_str()) != 0) return CodeForHostPath(errno, p.host);
  NoteNameRemoved(p.host);
  CountChange();
  return kOk;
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

// Moves host file `from` to `to` in one step, never replacing `to`; -1 with errno set on failure.
int RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
  // A file system without it: link() never replaces either.
  if (link(from.c_str(), to.c_str()) != 0) return -1;
  if (unlink(from.c_str()) != 0) {
    int err = errno;
    unlink(to.c_str());
    errno = err;
    return -1;
  }
  return 0;
}

}  // namespace

FileErrorCode RenameFile(std::string_view fromDos, std::string_view toDos) {
  HostPath from = ResolvePath(fromDos);
  if (from.error != kOk) return from.error;
  HostPath to = ResolvePath(toDos);
  if (to.error != kOk) return to.error;
  if (to.endsInSeparator) return kBadName;
  struct stat st;
  if (lstat(from.host.c_str(), &st) != 0) return CodeForHostPath(errno, from.host);
  if (S_ISDIR(st.st_mode)) return kAccessError;
  if (to.exists) return kFileExists;  // never replaces
  std::string target = DestinationFor(from, to);
  if (FileErrorCode injected = ChangeAllowed()) return injected;
  if (RenameNoReplace(from.host, target) == 0) {
    NoteNameMoved(from.host, target);
    CountChange();
    return kOk;
  }
  int err = errno;
  if (err == EEXIST) return kFileExists;
  if (err != EXDEV && err != EPERM && err != ENOTSUP && err != EMLINK)
    return CodeForHostPath(err, target);
  // Across file systems: copied (keeping its time) and deleted.
  if (FileErrorCode code = CopyHostFile(from.host, target, true)) return code;
  if (unlink(from.host.c_str()) != 0) return CodeForHostPath(errno, from.host);
  NoteNameRemoved(from.host);
  CountChange();
  return kOk;
}

FileErrorCode ReplaceFile(std::string_view fromDos, std::string_view toDos) {
  HostPath from = ResolvePath(fromDos);
  if (from.error != kOk) return from.error;
  HostPath to = ResolvePath(toDos);
  if (to.error != kOk) return to.error;
  if (FileErrorCode injected = ChangeAllowed()) return injected;
  if (rename(from.host.c_str(), to.host.c_str()) != 0) return CodeForHostPath(errno, from.host);
  NoteNameMoved(from.host, to.host);
  CountChange();
  return kOk;
}

bool FileExists(std::string_view dosPath) {
  TextFile file;
  if (OpenForReading(file, dosPath) != kOk) return false;
  Close(file);
  return true;
}

FileInfo GetFileInfo(std::string_view dosPath) {
  FileInfo info;
  HostPath p = ResolvePath(dosPath);
  struct stat st;
  if (p.error != kOk || stat(p.host.c_str(), &st) != 0) return info;
  info.exists = true;
  info.isDirectory = S_ISDIR(st.st_mode);
  info.readOnly = (st.st_mode & S_IWUSR) == 0;
  info.size = static_cast<uint64_t>(st.st_size);
  info.modified = st.st_mtime;
  return info;
}

namespace {

FileErrorCode WriteErrorCode(int err) {
  return err == ENOSPC || err == EDQUOT ? kDiskFull : kDeviceIoError;
}

// Copies the bytes of `in` to `out`: in the kernel where it can, else through a buffer. Each
// step that writes counts as one change.
FileErrorCode CopyContents(int in, int out, uint64_t size) {
  bool kernel = true;
  static std::vector<char> buffer;
  for (;;) {
    ssize_t n = -1;
    if (kernel) {
      n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
      if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
        kernel = false;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return WriteErrorCode(errno);
    } else {
      if (buffer.empty()) buffer.resize(1 << 20);
      size_t want = size > 0 && size < buffer.size() ? static_cast<size_t>(size) : buffer.size();
      n = read(in, buffer.data(), want);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return kDeviceIoError;
      for (ssize_t done = 0; done < n;) {
        ssize_t w = write(out, buffer.data() + done, static_cast<size_t>(n - done));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return WriteErrorCode(errno);
        done += w;
      }
    }
    if (n == 0) return kOk;
    // A refused write: the caller removes the partial copy.
    if (FileErrorCode injected = ChangeAllowed()) return injected;
    CountChange();
  }
}

}  // namespace

FileErrorCode CopyHostFile(const std::string& from, const std::string& to, bool exclusive) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return CodeForHostPath(errno, from);
  struct stat st;
  if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(in);
    return kAccessError;
  }
  if (FileErrorCode injected = ChangeAllowed()) {
    close(in);
    return injected;
  }
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
  int out = open(to.c_str(), flags, 0666);
  if (out < 0) {
    int err = errno;
    close(in);
    return CodeForHostPath(err, to);
  }
  NoteNameAdded(to);
  CountChange();
  FileErrorCode code = CopyContents(in, out, static_cast<uint64_t>(st.st_size));
  if (code == kOk) {
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out, times);
  }
  if (close(out) != 0 && code == kOk) code = kDeviceIoError;
  close(in);
  if (code != kOk && unlink(to.c_str()) == 0) NoteNameRemoved(to);
  return code;
}

}  // namespace skav::platform
