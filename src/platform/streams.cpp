// SPDX-License-Identifier: GPL-2.0-or-later
// Text files as streams of lines with their byte offsets, read once from the top through one
// buffer of fixed size: an index of millions of lines passes in constant memory, and the lines
// that already stand in the file as WriteLine would write them are copied as byte ranges by the
// kernel instead of through the program.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/host_layers.h"
#include "platform/files_internal.h"
#include "platform/platform.h"

namespace skav::platform {

namespace {

constexpr size_t kStreamBuffer = 1 << 20;

// Reads more bytes after the unread ones, moving those to the front first. False at the end of
// the text (the end of the file or a Ctrl-Z) or on a read error (noted in the file's error).
bool Refill(LineStream& s) {
  if (s.atEnd) return false;
  if (s.begin > 0) {
    std::memmove(s.buffer.data(), s.buffer.data() + s.begin, s.filled - s.begin);
    s.offset += s.begin;
    s.filled -= s.begin;
    s.begin = 0;
  }
  if (s.filled == s.buffer.size()) return true;  // full: the caller moves on through the line
  TextRead read = ReadText(s.file.fd, s.buffer.data() + s.filled, s.buffer.size() - s.filled);
  s.filled += read.got;
  s.atEnd = read.ended;
  s.cut = read.ctrlZ;
  s.file.error = read.error;
  return read.got > 0;
}

// A line longer than the buffer: its head is kept aside while the rest passes through the
// buffer until its LF or the end of the text.
bool NextLongLine(LineStream& s, StreamLine& line) {
  s.longHead.assign(s.buffer.data(), kLineHeadBytes);
  line.start = s.offset;
  char before = '\0';
  for (;;) {
    const char* data = s.buffer.data() + s.begin;
    size_t size = s.filled - s.begin;
    if (const void* lf = std::memchr(data, '\n', size)) {
      size_t at = static_cast<size_t>(static_cast<const char*>(lf) - data);
      if (at > 0) before = data[at - 1];
      line.next = s.offset + s.begin + at + 1;
      line.crLf = before == '\r';
      line.end = line.next - (line.crLf ? 2 : 1);
      s.begin += at + 1;
      break;
    }
    if (size > 0) before = data[size - 1];
    s.begin = s.filled;
    uint64_t passed = s.offset + s.filled;
    if (!Refill(s)) {
      if (s.file.error != kOk) return false;
      line.end = line.next = passed;
      line.crLf = false;
      break;
    }
  }
  line.text = s.longHead;
  line.whole = false;
  return true;
}

// Bytes `from` to `to` of the stream's file to the end of `out`, pending output first: by the
// kernel where it can copy between the two files, else read and written.
FileErrorCode AppendBytes(const LineStream& in, uint64_t from, uint64_t to, TextFile& out) {
  if (FileErrorCode code = WriteAll(out.fd, out.buffer)) return code;
  out.buffer.clear();
  bool kernel = true;
  std::vector<char> buffer;
  while (from < to) {
    ssize_t n = -1;
    if (kernel) {
      off_t at = static_cast<off_t>(from);
      n = sys::copyFileRange(in.file.fd, &at, out.fd, static_cast<size_t>(to - from));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                    errno == EOPNOTSUPP || errno == EBADF)) {
        kernel = false;
        continue;
      }
      if (n < 0) return CodeForOpenFile(errno);
    } else {
      buffer.resize(kStreamBuffer);
      size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), to - from));
      n = sys::pread(in.file.fd, buffer.data(), want, static_cast<off_t>(from));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return CodeForOpenFile(errno);
      if (FileErrorCode code = WriteAll(out.fd, std::string_view(buffer.data(), static_cast<size_t>(n)))) return code;
    }
    if (n == 0) return kAccessError;  // the file shrank while it was read
    from += static_cast<uint64_t>(n);
  }
  return kOk;
}

// The pending run of CR LF lines copied.
FileErrorCode FlushRun(const LineStream& in, TextFile& out, LineCopy& copy) {
  if (copy.runEnd == copy.runStart) return kOk;
  FileErrorCode code = AppendBytes(in, copy.runStart, copy.runEnd, out);
  copy.runStart = copy.runEnd = 0;
  return code;
}

FileErrorCode OpenLineStreamCode(LineStream& stream, std::string_view dosPath) {
  stream.begin = stream.filled = 0;
  stream.offset = 0;
  stream.atEnd = stream.cut = false;
  if (FileErrorCode code = CodeOf(OpenForReading(stream.file, dosPath))) return code;
  stream.buffer.resize(kStreamBuffer);
  return kOk;
}

}  // namespace

std::optional<Failure> OpenLineStream(LineStream& stream, std::string_view dosPath) {
  FileErrorCode code = OpenLineStreamCode(stream, dosPath);
  return FailureOf(code, "opening", dosPath);
}

bool NextLine(LineStream& s, StreamLine& line) {
  if (!IsOpen(s.file)) return false;
  size_t scanFrom = s.begin;
  for (;;) {
    const char* data = s.buffer.data();
    if (const void* lf = std::memchr(data + scanFrom, '\n', s.filled - scanFrom)) {
      size_t stop = static_cast<size_t>(static_cast<const char*>(lf) - data);
      line.text = LineBeforeEnd(std::string_view(data + s.begin, stop - s.begin));
      size_t length = line.text.size();
      line.crLf = length < stop - s.begin;
      line.whole = true;
      line.start = s.offset + s.begin;
      line.end = line.start + length;
      line.next = s.offset + stop + 1;
      s.begin = stop + 1;
      return true;
    }
    size_t scanned = s.filled - s.begin;
    if (scanned == s.buffer.size()) return NextLongLine(s, line);
    if (!Refill(s)) {
      if (s.file.error != kOk || s.begin >= s.filled) return false;
      line.text = std::string_view(data + s.begin, s.filled - s.begin);  // a last line without end
      line.whole = true;
      line.crLf = false;
      line.start = s.offset + s.begin;
      line.end = line.next = s.offset + s.filled;
      s.begin = s.filled;
      return true;
    }
    scanFrom = s.begin + scanned;
  }
}

namespace {

FileErrorCode CopyLineCode(const LineStream& in, const StreamLine& line, TextFile& out,
                           LineCopy& copy) {
  if (out.mode != TextFile::Mode::Write) return kBadFileName;
  if (line.crLf) return CodeOf(CopyLines(in, line.start, line.next, out, copy));
  if (FileErrorCode code = FlushRun(in, out, copy)) return code;
  if (line.whole) return CodeOf(WriteLine(out, line.text));
  // A line too long for the buffer: its text from the file, then the line end.
  FileErrorCode code = AppendBytes(in, line.start, line.end, out);
  return code != kOk ? code : CodeOf(WriteLine(out, {}));
}

}  // namespace

std::optional<Failure> CopyLine(const LineStream& in, const StreamLine& line, TextFile& out,
                                LineCopy& copy) {
  FileErrorCode code = CopyLineCode(in, line, out, copy);
  return FailureOf(code, "writing", out.path);
}

namespace {

FileErrorCode CopyLinesCode(const LineStream& in, uint64_t from, uint64_t to, TextFile& out,
                            LineCopy& copy) {
  if (out.mode != TextFile::Mode::Write) return kBadFileName;
  if (from != copy.runEnd || copy.runEnd == copy.runStart) {
    if (FileErrorCode code = FlushRun(in, out, copy)) return code;
    copy.runStart = from;
  }
  copy.runEnd = to;
  // Under crash tests every line is a change of its own, as WriteLine makes it.
  if (WriteEachChange()) return FlushRun(in, out, copy);
  return kOk;
}

}  // namespace

std::optional<Failure> CopyLines(const LineStream& in, uint64_t from, uint64_t to, TextFile& out,
                                 LineCopy& copy) {
  FileErrorCode code = CopyLinesCode(in, from, to, out, copy);
  return FailureOf(code, "writing", out.path);
}

namespace {

FileErrorCode FinishLineCopyCode(const LineStream& in, TextFile& out, LineCopy& copy) {
  if (out.mode != TextFile::Mode::Write) return kBadFileName;
  return FlushRun(in, out, copy);
}

}  // namespace

std::optional<Failure> FinishLineCopy(const LineStream& in, TextFile& out, LineCopy& copy) {
  FileErrorCode code = FinishLineCopyCode(in, out, copy);
  return FailureOf(code, "writing", out.path);
}

}  // namespace skav::platform
