// SPDX-License-Identifier: GPL-2.0-or-later
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/platform.h"
#include "support/support.h"

namespace skav::platform {
namespace {

using test::WriteFile;

// Checks Crc32 against fixed values and against a slow bit-by-bit reference, then checks FileCrc32
// on host files named by DOS paths. The fixed values anchor the result, and the reference carries
// the check on to lengths and contents without a listed value. The file tests also pin down the
// output argument, which is written on success and left alone on failure.
class ChecksumTest : public test::PlatformTest {};

// The CRC-32 one bit at a time, as the standard defines it: the check for the eight-byte steps.
uint32_t BitwiseCrc32(std::string_view bytes) {
  // Starting from all ones lets leading zero bytes change the result. Empty input leaves c at
  // 0xFFFFFFFF, so the final complement gives 0.
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    c ^= b;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
  }
  return ~c;
}

TEST(Crc32, KnownValues) {
  const struct {
    std::string bytes;
    uint32_t crc;
  } cases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"123456789", 0xCBF43926u},  // the check value of the standard
      {"hello world\n", 0xAF083B2Du},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
      {std::string(32, '\0'), 0x190A55ADu},
  };
  for (const auto& c : cases) EXPECT_EQ(Crc32(c.bytes), c.crc) << c.bytes;
  EXPECT_EQ(Crc32("6789", Crc32("12345")), 0xCBF43926u);  // in pieces
}

TEST(Crc32, EveryLengthAndAlignment) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>((i * 131 + 7) & 0xFF);
  // Starts 0 to 8 reach every offset within an eight-byte word, and the lengths cover runs with
  // and without a remainder.
  for (size_t start = 0; start < 9; ++start)
    for (size_t length = 0; length + start <= 40; ++length) {
      std::string_view piece = std::string_view(bytes).substr(start, length);
      EXPECT_EQ(Crc32(piece), BitwiseCrc32(piece)) << start << " " << length;
    }
  EXPECT_EQ(Crc32(bytes), BitwiseCrc32(bytes));
}

TEST_F(ChecksumTest, FilesAreReadWhole) {
  std::string big;
  // Three MiB plus 5 bytes, so the size is no multiple of eight. The i / 4096 term makes
  // neighbouring 4096-byte blocks differ, so reading one twice would show.
  for (size_t i = 0; i < (size_t(3) << 20) + 5; ++i) big += static_cast<char>((i * 7 + i / 4096) & 0xFF);
  WriteFile(Path("BIG.ZIP"), big);
  WriteFile(Path("CHECK.TXT"), "123456789");
  WriteFile(Path("EMPTY.ZIP"), "");
  const struct {
    const char* dosPath;
    uint32_t crc;
  } cases[] = {{"CHECK.TXT", 0xCBF43926u}, {"check.txt", 0xCBF43926u}, {"EMPTY.ZIP", 0},
               {"BIG.ZIP", BitwiseCrc32(big)}};
  for (const auto& c : cases) {
    // Starts at a value no case expects, so the empty file's 0 must really be stored.
    uint32_t crc = 1;
    EXPECT_EQ(CodeOf(FileCrc32(c.dosPath, crc)), kOk) << c.dosPath;
    EXPECT_EQ(crc, c.crc) << c.dosPath;
  }
}

// Only regular files are read: a FIFO would hang the run, a link could leak another file.
TEST_F(ChecksumTest, OnlyRegularFiles) {
  WriteFile(Path("SECRET.TXT"), "secret");
  std::filesystem::create_symlink(Path("SECRET.TXT"), Path("LINK.ZIP"));
  ASSERT_EQ(mkfifo(Path("FIFO.ZIP").c_str(), 0600), 0);
  std::filesystem::create_directory(Path("DIR.ZIP"));
  const struct {
    const char* dosPath;
    FileErrorCode code;
  } cases[] = {{"GONE.ZIP", kFileNotFound}, {"LINK.ZIP", kAccessError},
               {"FIFO.ZIP", kAccessError}, {"DIR.ZIP", kAccessError}};
  for (const auto& c : cases) {
    uint32_t crc = 7;
    EXPECT_EQ(CodeOf(FileCrc32(c.dosPath, crc)), c.code) << c.dosPath;
    EXPECT_EQ(crc, 7u) << c.dosPath;
  }
}

}  // namespace
}  // namespace skav::platform
