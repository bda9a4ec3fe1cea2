#include <cstdio>

#include "platform/platform.h"
#include "support/support.h"

namespace skav::platform {
namespace {

using test::ReadFile;
using test::WriteFile;

class BulkLinesTest : public test::PlatformTest {
 protected:
  // Scans IN.TXT and writes its lines from `first` on to OUT.TXT; the output, "<error>" on one.
  std::string CopyFrom(uint64_t first, uint64_t& lines) {
    LineScan scan;
    if (ScanLines("IN.TXT", scan) != kOk) return "<error>";
    lines = scan.lines;
    if (WriteLinesFrom("IN.TXT", scan, first, "OUT.TXT") != kOk) return "<error>";
    return ReadFile(Path("OUT.TXT"));
  }
};

// Both ways of copying (in bulk, and line by line as with SKAV_CRASH_AT) follow the line rules.
TEST_F(BulkLinesTest, LineRulesBothWays) {
  const struct {
    const char* content;
    uint64_t first;
    uint64_t lines;
    const char* written;
  } cases[] = {
      {"A\r\nB\r\nC\r\n", 1, 3, "B\r\nC\r\n"},
      {"A\r\nB\r\nC\r\n", 0, 3, "A\r\nB\r\nC\r\n"},
      {"A\r\nB\r\nC\r\n", 3, 3, ""},
      {"A\r\nB\r\nC\r\n", 7, 3, ""},
      {"A\nB\nC", 1, 3, "B\r\nC\r\n"},              // LF alone; a last line without end
      {"A\r\nB\r\nC", 0, 3, "A\r\nB\r\nC\r\n"},
      {"A\r\nB\nC\r\n", 1, 3, "B\r\nC\r\n"},        // one LF alone among the kept lines
      {"A\nB\r\nC\r\n", 1, 3, "B\r\nC\r\n"},        // one LF alone among the dropped lines
      {"A\r\nB\x1A" "C\r\nD\r\n", 0, 2, "A\r\nB\r\n"},  // Ctrl-Z ends the text
      {"A\r\nB\r\n\x1A" "C\r\n", 1, 2, "B\r\n"},
      {"A\r\n\x1A", 0, 1, "A\r\n"},
      {"\x1A" "A\r\n", 0, 0, ""},
      {"A\rB\r\n", 0, 1, "A\rB\r\n"},               // a CR alone ends no line
      {"A\r\nB\r", 1, 2, "B\r\r\n"},
      {"A\r\n\r\nB", 1, 3, "\r\nB\r\n"},            // empty lines count
      {"\n\n", 1, 2, "\r\n"},
      {"", 0, 0, ""},
      {"", 1, 0, ""},
  };
  for (const char* crash : {"", "SKAV_CRASH_AT=1000000000"}) {
    InitWith({crash});
    for (const auto& c : cases) {
      WriteFile(Path("IN.TXT"), c.content);
      uint64_t lines = 0;
      EXPECT_EQ(CopyFrom(c.first, lines), c.written) << c.content << " from " << c.first << crash;
      EXPECT_EQ(lines, c.lines) << c.content << crash;
    }
  }
}

// Lines found again across the blocks of a file of several megabytes.
TEST_F(BulkLinesTest, BigFileAcrossBlocks) {
  auto text = [](int from, int to, const char* end) {
    std::string s;
    char line[64];
    for (int i = from; i < to; ++i) {
      std::snprintf(line, sizeof line, "log line %07d%s", i, end);
      s += line;
    }
    return s;
  };
  const std::string longLine(1500000, 'x');  // longer than a block
  for (const char* end : {"\r\n", "\n"}) {
    WriteFile(Path("IN.TXT"), text(0, 300000, end) + longLine + end + text(300000, 400000, end));
    uint64_t lines = 0;
    EXPECT_EQ(CopyFrom(350001, lines), text(350000, 400000, "\r\n"));
    EXPECT_EQ(lines, 400001u);
    EXPECT_EQ(CopyFrom(299999, lines),
              text(299999, 300000, "\r\n") + longLine + "\r\n" + text(300000, 400000, "\r\n"));
    EXPECT_EQ(CopyFrom(300001, lines), text(300000, 400000, "\r\n"));
  }
}

TEST_F(BulkLinesTest, Failures) {
  LineScan scan;
  EXPECT_EQ(ScanLines("MISSING.TXT", scan), kFileNotFound);
  WriteFile(Path("IN.TXT"), "A\r\nB\r\n");
  ASSERT_EQ(ScanLines("IN.TXT", scan), kOk);
  EXPECT_EQ(WriteLinesFrom("IN.TXT", scan, 1, "C:\\NODIR\\OUT.TXT"), kPathNotFound);
  host.failChangeAt = host.changes + 2;  // the copy after the creation
  host.failCode = kDiskFull;
  EXPECT_EQ(WriteLinesFrom("IN.TXT", scan, 1, "OUT.TXT"), kDiskFull);
  WriteFile(Path("IN.TXT"), "A\r\n");  // shorter than scanned
  EXPECT_NE(WriteLinesFrom("IN.TXT", scan, 1, "OUT.TXT"), kOk);
}

}  // namespace
}  // namespace skav::platform
