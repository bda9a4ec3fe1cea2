// Text files and file operations over DOS paths. Reading is buffered; writing is buffered too,
// except that with SKAV_CRASH_AT every line goes to the host before the change is counted, so
// that a crash leaves on disk exactly the changes made before it.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
    Reset(file, TextFile::Mode::Write, fd, dosPath);
    CountChange();  // created (or emptied)
    return kOk;
  }
  Reset(file, TextFile::Mode::Write, fd, dosPath);
  return kOk;
}

// Reads more bytes into the buffer; false at the end of the file or on an error.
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
  file.buffer.resize(old + static_cast<size_t>(n));
  return true;
}

// The first LF or Ctrl-Z of `b` from `from` on; b.size() when there is none.
size_t LineStop(const std::string& b, size_t from) {
  const char* begin = b.data() + from;
  size_t left = b.size() - from;
  const char* lf = static_cast<const char*>(std::memchr(begin, '\n', left));
  size_t before = lf ? static_cast<size_t>(lf - begin) : left;
  const char* ctrlZ = static_cast<const char*>(std::memchr(begin, '\x1A', before));
  return from + (ctrlZ ? static_cast<size_t>(ctrlZ - begin) : before);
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
    size_t stop = LineStop(b, scanFrom);
    if (stop < b.size()) {
      size_t length = stop - file.position;
      if (b[stop] == '\n') {
        if (length > 0 && b[stop - 1] == '\r') --length;
        line.assign(b, file.position, length);
        file.position = stop + 1;
        return true;
      }
      // Ctrl-Z: the file ends here.
      line.assign(b, file.position, length);
      file.buffer.clear();
      file.position = 0;
      file.atEnd = true;
      return length > 0;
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
  CountChange();
  return kOk;
}

// The destination's host path: it keeps the source's letter case when it names the same file.
std::string DestinationFor(const HostPath& from, const HostPath& to) {
  struct stat st;
  if (lstat(to.host.c_str(), &st) == 0) return to.host;
  std::string fromName = HostName(from.host);
  if (!EqualIgnoringCase(fromName, HostName(to.host))) return to.host;
  size_t slash = to.host.find_last_of('/');
  return slash == std::string::npos ? fromName : to.host.substr(0, slash + 1) + fromName;
}

FileErrorCode RenameFile(std::string_view fromDos, std::string_view toDos) {
  HostPath from = ResolvePath(fromDos);
  if (from.error != kOk) return from.error;
  HostPath to = ResolvePath(toDos);
  if (to.error != kOk) return to.error;
  if (to.endsInSeparator) return kBadName;
  struct stat st;
  if (lstat(from.host.c_str(), &st) != 0) return CodeForHostPath(errno, from.host);
  if (S_ISDIR(st.st_mode)) return kAccessError;
  std::string target = DestinationFor(from, to);
  if (lstat(target.c_str(), &st) == 0) return kFileExists;  // never replaces
  if (FileErrorCode injected = ChangeAllowed()) return injected;
  // link() never replaces and is atomic; across file systems the file is copied and deleted.
  if (link(from.host.c_str(), target.c_str()) == 0) {
    if (unlink(from.host.c_str()) != 0) {
      int err = errno;
      unlink(target.c_str());
      return CodeForHostPath(err, from.host);
    }
    CountChange();
    return kOk;
  }
  int err = errno;
  if (err == EEXIST) return kFileExists;
  if (err == EXDEV || err == EPERM || err == ENOTSUP || err == EMLINK) {
    if (err != EXDEV) {
      // A file system without hard links: check and rename (no other writer runs meanwhile).
      if (rename(from.host.c_str(), target.c_str()) == 0) {
        CountChange();
        return kOk;
      }
      if (errno != EXDEV) return CodeForHostPath(errno, target);
    }
    if (FileErrorCode code = CopyHostFile(from.host, target, true)) return code;
    if (unlink(from.host.c_str()) != 0) return CodeForHostPath(errno, from.host);
    CountChange();
    return kOk;
  }
  return CodeForHostPath(err, target);
}

FileErrorCode ReplaceFile(std::string_view fromDos, std::string_view toDos) {
  HostPath from = ResolvePath(fromDos);
  if (from.error != kOk) return from.error;
  HostPath to = ResolvePath(toDos);
  if (to.error != kOk) return to.error;
  if (FileErrorCode injected = ChangeAllowed()) return injected;
  if (rename(from.host.c_str(), to.host.c_str()) != 0) return CodeForHostPath(errno, from.host);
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
  CountChange();
  FileErrorCode code = kOk;
  std::string chunk(1 << 20, '\0');
  for (;;) {
    ssize_t n = read(in, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      code = kDeviceIoError;
      break;
    }
    if (n == 0) break;
    if ((code = ChangeAllowed()) != kOk) break;
    ssize_t done = 0;
    while (done < n) {
      ssize_t w = write(out, chunk.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        code = errno == ENOSPC || errno == EDQUOT ? kDiskFull : kDeviceIoError;
        break;
      }
      done += w;
    }
    if (code != kOk) break;
    CountChange();
  }
  if (code == kOk) {
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out, times);
  }
  if (close(out) != 0 && code == kOk) code = kDeviceIoError;
  close(in);
  if (code != kOk) unlink(to.c_str());
  return code;
}

}  // namespace skav::platform
