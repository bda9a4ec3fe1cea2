// SPDX-License-Identifier: GPL-2.0-or-later
// CRC-32 of a file's bytes, as ZIP and TIC files use it (polynomial EDB88320, reflected, start
// and end inverted). Eight bytes are taken per step through eight tables (slice-by-8), so a
// checksum costs little more than reading the file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

#include "platform/host_calls.h"
#include "platform/files_internal.h"
#include "platform/paths_internal.h"
#include "platform/platform.h"

namespace skav::platform {

namespace {

using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr CrcTables MakeCrcTables() {
  CrcTables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[0][i] = c;
  }
  for (uint32_t i = 0; i < 256; ++i)
    for (size_t k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}

constexpr CrcTables kCrc = MakeCrcTables();

// The running register, not inverted: the caller inverts at the start and the end.
uint32_t Update(uint32_t c, const unsigned char* p, size_t n) {
  for (; n >= 8; p += 8, n -= 8) {
    uint32_t low = c ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                        uint32_t(p[3]) << 24);
    c = kCrc[7][low & 0xFF] ^ kCrc[6][(low >> 8) & 0xFF] ^ kCrc[5][(low >> 16) & 0xFF] ^
        kCrc[4][low >> 24] ^ kCrc[3][p[4]] ^ kCrc[2][p[5]] ^ kCrc[1][p[6]] ^ kCrc[0][p[7]];
  }
  for (; n > 0; ++p, --n) c = (c >> 8) ^ kCrc[0][(c ^ *p) & 0xFF];
  return c;
}

}  // namespace

uint32_t Crc32(std::string_view bytes, uint32_t crc) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  return ~Update(~crc, p, bytes.size());
}

// Only a regular file is read: a link is not followed, and a FIFO or device is refused before a
// single byte is waited for.
namespace {

FileErrorCode FileCrc32Code(std::string_view dosPath, uint32_t& crc) {
  HostPath p = ResolvePath(dosPath);
  if (p.error != kOk) return p.error;
  int fd = -1;
  struct stat st;
  if (FileErrorCode code = OpenRegular(p.host, O_RDONLY, fd, st)) return code;
  std::vector<unsigned char> buffer(size_t(1) << 20);
  uint32_t c = ~0u;
  for (;;) {
    ssize_t n = sys::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      sys::close(fd);
      return CodeForOpenFile(err);
    }
    if (n == 0) break;
    c = Update(c, buffer.data(), static_cast<size_t>(n));
  }
  sys::close(fd);
  crc = ~c;
  return kOk;
}

}  // namespace

std::optional<Failure> FileCrc32(std::string_view dosPath, uint32_t& crc) {
  FileErrorCode code = FileCrc32Code(dosPath, crc);
  return FailureOf(code, "reading", dosPath);
}

}  // namespace skav::platform
