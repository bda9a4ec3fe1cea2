// Counting and copying the lines of big text files on raw chunks. A log of a million lines is
// scanned once; the lines to keep are found again through the LF counts noted per block and,
// when they already end in CR LF, copied by the kernel without passing through the program.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/platform.h"

namespace skav::platform {

namespace {

constexpr uint64_t kBlock = 1 << 20;

FileErrorCode ReadErrorCode(int err) { return err == EIO ? kDeviceIoError : kAccessError; }

FileErrorCode WriteErrorCode(int err) {
  return err == ENOSPC || err == EDQUOT ? kDiskFull : err == EIO ? kDeviceIoError : kAccessError;
}

// Reads up to `size` bytes at `offset` (fewer only at the end of the file); -1 on an error.
ssize_t ReadAt(int fd, char* data, size_t size, uint64_t offset) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = pread(fd, data + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

// The offset just past LF number `count` (from 1) of the file.
FileErrorCode OffsetAfterLineEnd(int fd, const LineScan& scan, uint64_t count, uint64_t& offset) {
  // The block holding it is the last one with fewer LFs before it.
  auto after = std::lower_bound(scan.lineEndsBefore.begin(), scan.lineEndsBefore.end(), count);
  size_t block = static_cast<size_t>(after - scan.lineEndsBefore.begin()) - 1;
  uint64_t needed = count - scan.lineEndsBefore[block];
  std::vector<char> data(kBlock);
  ssize_t n = ReadAt(fd, data.data(), kBlock, block * kBlock);
  if (n < 0) return ReadErrorCode(errno);
  const char* begin = data.data();
  const char* end = begin + n;
  for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\n', end - p))); ++p) {
    if (--needed == 0) {
      offset = block * kBlock + static_cast<uint64_t>(p - begin) + 1;
      return kOk;
    }
  }
  return kAccessError;  // the file changed since it was scanned
}

// Copies `length` bytes of `in` from `offset` to the end of `out`.
FileErrorCode CopyBytes(int in, uint64_t offset, uint64_t length, int out) {
#ifdef __linux__
  loff_t from = static_cast<loff_t>(offset);
  while (length > 0) {
    ssize_t n = copy_file_range(in, &from, out, nullptr, length, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EIO)) return WriteErrorCode(errno);
    if (n <= 0) break;  // not offered here (or the file shrank): the plain copy goes on
    length -= static_cast<uint64_t>(n);
  }
  offset = static_cast<uint64_t>(from);
#endif
  std::vector<char> data(length > 0 ? kBlock : 0);
  while (length > 0) {
    ssize_t n = ReadAt(in, data.data(), static_cast<size_t>(std::min(length, kBlock)), offset);
    if (n < 0) return ReadErrorCode(errno);
    if (n == 0) return kAccessError;  // the file shrank since it was scanned
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, data.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return WriteErrorCode(errno);
      done += w;
    }
    offset += static_cast<uint64_t>(n);
    length -= static_cast<uint64_t>(n);
  }
  return kOk;
}

// The lines from `start` to the end of the text, read and written one at a time.
FileErrorCode CopyLineByLine(TextFile& in, uint64_t start, TextFile& out) {
  if (lseek(in.fd, static_cast<off_t>(start), SEEK_SET) < 0) return ReadErrorCode(errno);
  std::string line;
  while (ReadLine(in, line))
    if (FileErrorCode code = WriteLine(out, line)) return code;
  return in.error;
}

}  // namespace

FileErrorCode ScanLines(std::string_view dosPath, LineScan& scan) {
  scan = LineScan{};
  TextFile file;
  if (FileErrorCode code = OpenForReading(file, dosPath)) return code;
  std::vector<char> data(kBlock);
  char last = '\n';  // the last byte of the text so far
  for (uint64_t offset = 0;; offset += kBlock) {
    ssize_t n = ReadAt(file.fd, data.data(), kBlock, offset);
    if (n < 0) return ReadErrorCode(errno);
    scan.lineEndsBefore.push_back(scan.lineEnds);
    const char* begin = data.data();
    const char* end = begin + n;
    const char* ctrlZ = static_cast<const char*>(std::memchr(begin, '\x1A', end - begin));
    if (ctrlZ) end = ctrlZ;
    for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\n', end - p)));
         ++p) {
      ++scan.lineEnds;
      if ((p == begin ? last : p[-1]) != '\r')
        scan.bareEndsUntil = offset + static_cast<uint64_t>(p - begin) + 1;
    }
    if (end > begin) last = end[-1];
    scan.textEnd = offset + static_cast<uint64_t>(end - begin);
    if (ctrlZ || static_cast<uint64_t>(n) < kBlock) break;
  }
  scan.lines = scan.lineEnds + (last != '\n' ? 1 : 0);
  return kOk;
}

FileErrorCode WriteLinesFrom(std::string_view from, const LineScan& scan, uint64_t first,
                             std::string_view to) {
  TextFile in;
  if (FileErrorCode code = OpenForReading(in, from)) return code;
  uint64_t start = scan.textEnd;
  if (first == 0) {
    start = 0;
  } else if (first < scan.lines) {
    if (FileErrorCode code = OffsetAfterLineEnd(in.fd, scan, first, start)) return code;
  }
  TextFile out;
  if (FileErrorCode code = OpenForWriting(out, to)) return code;
  FileErrorCode code = kOk;
  bool bulk = scan.bareEndsUntil <= start && host.settings.crashAt == 0;
  if (start >= scan.textEnd) {
    // nothing to write
  } else if (!bulk) {
    code = CopyLineByLine(in, start, out);
  } else if ((code = ChangeAllowed()) == kOk) {
    code = CopyBytes(in.fd, start, scan.textEnd - start, out.fd);
    if (scan.lines > scan.lineEnds) out.buffer = "\r\n";  // the last line had no line end
    CountChange();
  }
  FileErrorCode closed = Close(out);
  return code != kOk ? code : closed;
}

}  // namespace skav::platform
