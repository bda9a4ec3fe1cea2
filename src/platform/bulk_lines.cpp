// SPDX-License-Identifier: GPL-2.0-or-later
// Counting and copying the lines of big text files on raw blocks. A log of a million lines is
// scanned once, mapped into memory so that its bytes are not copied for the scan; the lines to
// keep are found again through the LF counts noted per block and, when they already end in
// CR LF, written straight from the mapping.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/host_layers.h"
#include "platform/files_internal.h"
#include "platform/platform.h"

namespace skav::platform {

namespace {

constexpr uint64_t kBlock = 1 << 20;

void Release(LineScan& scan) {
  if (scan.mapped) sys::munmap(const_cast<char*>(scan.mapped), scan.mappedSize);
  scan.mapped = nullptr;
  scan.mappedSize = 0;
  Close(scan.file);
  scan.lines = scan.lineEnds = scan.textEnd = scan.bareEndsUntil = 0;
  scan.lineEndsBefore.clear();
}

// Maps the whole file, its pages loaded at once: page faults one at a time would cost more than
// reading. (A file cut short by someone else while mapped would stop the run as a crash does;
// only the program's own logs are scanned.)
void MapFile(LineScan& scan, uint64_t mapLimit) {
  struct stat st;
  if (sys::fstat(scan.file.fd, &st) != 0 || st.st_size <= 0) return;
  uint64_t size = static_cast<uint64_t>(st.st_size);
  if (size > mapLimit) return;
  int flags = MAP_SHARED;
#ifdef MAP_POPULATE
  flags |= MAP_POPULATE;
#endif
  void* data = sys::mmap(size, PROT_READ, flags, scan.file.fd);
  if (data == MAP_FAILED) return;
  scan.mapped = static_cast<const char*>(data);
  scan.mappedSize = size;
}

// Up to kBlock bytes of the scanned file from `offset` (fewer only at its end): a view of the
// mapping, or read into `buffer`. False on a read error, with errno set.
bool BlockAt(const LineScan& scan, uint64_t offset, std::vector<char>& buffer,
             std::string_view& block) {
  if (scan.mapped) {
    uint64_t size = offset < scan.mappedSize ? std::min(kBlock, scan.mappedSize - offset) : 0;
    block = std::string_view(scan.mapped + std::min(offset, scan.mappedSize), size);
    return true;
  }
  buffer.resize(kBlock);
  size_t done = 0;
  while (done < kBlock) {
    ssize_t n = sys::pread(scan.file.fd, buffer.data() + done, kBlock - done,
                      static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  block = std::string_view(buffer.data(), done);
  return true;
}

#ifdef __SSE2__
// Sums the LFs of [p, end) 64 bytes at a time for as long as a block holds no Ctrl-Z and no LF
// without a CR before it: those rare blocks, and the tail, are left to the byte-by-byte count.
// p[-1] must be readable. Moves p past the blocks counted.
uint64_t CountPlainBlocks(const char*& p, const char* end) {
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i ctrlZ = _mm_set1_epi8('\x1A');
  const __m128i zero = _mm_setzero_si128();
  auto load = [](const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
  auto sum = [&](__m128i lanes) {
    __m128i halves = _mm_sad_epu8(lanes, zero);
    return static_cast<uint64_t>(_mm_cvtsi128_si32(halves)) +
           static_cast<uint64_t>(_mm_cvtsi128_si32(_mm_srli_si128(halves, 8)));
  };
  uint64_t total = 0;
  __m128i lanes = zero;  // LFs per byte lane; a round adds at most 4, so 63 rounds fit
  int rounds = 0;
  for (; end - p >= 64; p += 64) {
    __m128i lfs[4];
    __m128i unusual = zero;
    for (int k = 0; k < 4; ++k) {
      __m128i chunk = load(p + 16 * k);
      lfs[k] = _mm_cmpeq_epi8(chunk, lf);
      __m128i afterCr = _mm_cmpeq_epi8(load(p + 16 * k - 1), cr);
      unusual = _mm_or_si128(unusual, _mm_cmpeq_epi8(chunk, ctrlZ));
      unusual = _mm_or_si128(unusual, _mm_andnot_si128(afterCr, lfs[k]));
    }
    if (_mm_movemask_epi8(unusual) != 0) break;
    for (const __m128i& found : lfs) lanes = _mm_sub_epi8(lanes, found);
    if (++rounds == 63) {
      total += sum(lanes);
      lanes = zero;
      rounds = 0;
    }
  }
  return total + sum(lanes);
}
#endif

// Counts the LFs of `bytes` (which start at `offset`, after the byte `before`) up to the first
// Ctrl-Z, and notes where the last LF without a CR before it ends. Returns the length of the text
// before the Ctrl-Z (all of `bytes` when there is none).
size_t CountLineEnds(std::string_view bytes, char before, LineScan& scan, uint64_t offset) {
  const char* begin = bytes.data();
  const char* end = begin + bytes.size();
  const char* p = begin;
  while (p < end) {
    const char* stop = end;
#ifdef __SSE2__
    if (p > begin) {
      scan.lineEnds += CountPlainBlocks(p, end);
      before = p[-1];
    }
    stop = std::min(end, p + 64);  // one block byte by byte, then the fast way again
#endif
    for (; p < stop; before = *p++) {
      if (*p == '\x1A') return static_cast<size_t>(p - begin);
      if (*p != '\n') continue;
      ++scan.lineEnds;
      if (before != '\r') scan.bareEndsUntil = offset + static_cast<uint64_t>(p - begin) + 1;
    }
  }
  return bytes.size();
}

// The offset just past LF number `count` (from 1).
FileErrorCode OffsetAfterLineEnd(const LineScan& scan, uint64_t count, uint64_t& offset) {
  // The block holding it is the last one with fewer LFs before it.
  auto after = std::lower_bound(scan.lineEndsBefore.begin(), scan.lineEndsBefore.end(), count);
  size_t index = static_cast<size_t>(after - scan.lineEndsBefore.begin()) - 1;
  uint64_t needed = count - scan.lineEndsBefore[index];
  std::vector<char> buffer;
  std::string_view block;
  if (!BlockAt(scan, index * kBlock, buffer, block)) return CodeForOpenFile(errno);
  for (size_t at = block.find('\n'); at != std::string_view::npos; at = block.find('\n', at + 1)) {
    if (--needed == 0) {
      offset = index * kBlock + at + 1;
      return kOk;
    }
  }
  return kAccessError;  // the file changed since it was scanned
}

// Bytes `from` to `to` of the scanned file, unchanged, to the end of `out`.
FileErrorCode CopyBytes(const LineScan& scan, uint64_t from, uint64_t to, int out) {
  std::vector<char> buffer;
  while (from < to) {
    std::string_view block;
    if (!BlockAt(scan, from, buffer, block)) return CodeForOpenFile(errno);
    if (block.empty()) return kAccessError;  // the file shrank since it was scanned
    block = block.substr(0, std::min<uint64_t>(block.size(), to - from));
    if (FileErrorCode code = WriteAll(out, block)) return code;
    from += block.size();
  }
  return kOk;
}

// `count` lines from `start` (fewer at the end of the text), read and written one at a time.
FileErrorCode CopyLineByLine(TextFile& in, uint64_t start, uint64_t count, TextFile& out) {
  if (sys::lseek(in.fd, static_cast<off_t>(start), SEEK_SET) < 0) return CodeForOpenFile(errno);
  in.buffer.clear();
  in.position = 0;
  in.atEnd = false;
  in.error = kOk;
  std::string line;
  for (uint64_t done = 0; done < count && ReadLine(in, line); ++done)
    if (FileErrorCode code = CodeOf(WriteLine(out, line))) return code;
  return in.error;
}

// The offset of line number `line` (from 0); the end of the text for the lines past the last.
FileErrorCode LineOffset(const LineScan& scan, uint64_t line, uint64_t& offset) {
  offset = line == 0 ? 0 : scan.textEnd;
  if (line == 0 || line >= scan.lines) return kOk;
  return OffsetAfterLineEnd(scan, line, offset);
}

// Lines [from, to) to `out`: straight from the file when they all end in CR LF.
FileErrorCode WriteLineRange(LineScan& scan, uint64_t from, uint64_t to, TextFile& out) {
  if (from >= to) return kOk;
  uint64_t start = 0, end = 0;
  if (FileErrorCode code = LineOffset(scan, from, start)) return code;
  if (FileErrorCode code = LineOffset(scan, to, end)) return code;
  if (start >= scan.textEnd) return kOk;
  bool bulk = scan.bareEndsUntil <= start && !WriteEachChange();
  if (!bulk) return CopyLineByLine(scan.file, start, to - from, out);
  if (FileErrorCode code = WriteAll(out.fd, out.buffer)) return code;  // the lines before
  out.buffer.clear();
  if (FileErrorCode code = CopyBytes(scan, start, end, out.fd)) return code;
  if (to >= scan.lines && scan.lines > scan.lineEnds) out.buffer = "\r\n";  // no line end
  return kOk;
}

}  // namespace

LineScan::~LineScan() { Release(*this); }

namespace {

FileErrorCode ScanLinesCode(std::string_view dosPath, LineScan& scan, uint64_t mapLimit) {
  Release(scan);
  if (FileErrorCode code = CodeOf(OpenForReading(scan.file, dosPath))) return code;
  MapFile(scan, mapLimit);
  std::vector<char> buffer;
  char last = '\n';  // the last byte of the text so far
  for (uint64_t offset = 0;; offset += kBlock) {
    std::string_view block;
    if (!BlockAt(scan, offset, buffer, block)) return CodeForOpenFile(errno);
    scan.lineEndsBefore.push_back(scan.lineEnds);
    size_t text = CountLineEnds(block, last, scan, offset);
    if (text > 0) last = block[text - 1];
    scan.textEnd = offset + text;
    if (text < block.size() || block.size() < kBlock) break;
  }
  scan.lines = scan.lineEnds + (last != '\n' ? 1 : 0);
  return kOk;
}

}  // namespace

std::optional<Failure> ScanLines(std::string_view dosPath, LineScan& scan, uint64_t mapLimit) {
  FileErrorCode code = ScanLinesCode(dosPath, scan, mapLimit);
  return FailureOf(code, "reading", dosPath);
}

std::optional<Failure> WriteLinesFrom(LineScan& scan, uint64_t first, std::string_view to) {
  return WriteLineParts(scan, {{first, scan.lines}}, to);
}

namespace {

FileErrorCode WriteLinePartsCode(LineScan& scan, const std::vector<LineRange>& parts,
                                 std::string_view to) {
  if (!IsOpen(scan.file)) return kBadFileName;
  TextFile out;
  if (FileErrorCode code = CodeOf(OpenForWriting(out, to))) return code;
  FileErrorCode code = kOk;
  for (const LineRange& part : parts)
    if ((code = WriteLineRange(scan, part.first, part.end, out)) != kOk) break;
  FileErrorCode closed = CodeOf(Close(out));
  return code != kOk ? code : closed;
}

}  // namespace

std::optional<Failure> WriteLineParts(LineScan& scan, const std::vector<LineRange>& parts,
                                      std::string_view to) {
  FileErrorCode code = WriteLinePartsCode(scan, parts, to);
  return FailureOf(code, "writing", to);
}

namespace {

FileErrorCode FindLinesStartingCode(const LineScan& scan, uint64_t from, uint64_t to,
                                    std::string_view prefix, std::vector<uint64_t>& found,
                                    size_t most) {
  found.clear();
  to = std::min(to, scan.lines);
  if (from >= to) return kOk;
  uint64_t offset = 0;
  if (FileErrorCode code = LineOffset(scan, from, offset)) return code;
  std::vector<char> buffer;
  std::string_view block;
  uint64_t blockAt = 0;
  for (uint64_t line = from; line < to; ++line) {
    // The line from `offset` to its LF (or the end of the text) must lie in the block.
    size_t at = static_cast<size_t>(offset - blockAt);
    size_t lf = at <= block.size() ? block.find('\n', at) : std::string_view::npos;
    bool lastOfBlock = blockAt + block.size() >= scan.textEnd;
    if (block.empty() || at > block.size() || (lf == std::string_view::npos && !lastOfBlock)) {
      if (!BlockAt(scan, offset, buffer, block)) return CodeForOpenFile(errno);
      blockAt = offset;
      block = block.substr(0, static_cast<size_t>(std::min<uint64_t>(block.size(),
                                                                      scan.textEnd - offset)));
      at = 0;
      lf = block.find('\n');
    }
    std::string_view text = block.substr(at, lf == std::string_view::npos ? block.size() - at
                                                                            : lf - at);
    if (text.starts_with(prefix)) found.push_back(line);
    if (found.size() >= most) break;
    if (lf == std::string_view::npos) break;  // a line longer than a block, or the last one
    offset = blockAt + lf + 1;
  }
  return kOk;
}

}  // namespace

std::optional<Failure> FindLinesStarting(const LineScan& scan, uint64_t from, uint64_t to,
                                         std::string_view prefix, std::vector<uint64_t>& found,
                                         size_t most) {
  FileErrorCode code = FindLinesStartingCode(scan, from, to, prefix, found, most);
  return FailureOf(code, "reading", scan.file.path);
}

}  // namespace skav::platform
