// SPDX-License-Identifier: GPL-2.0-or-later
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/line_streams.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "support/support.h"

namespace skav::platform {
namespace {

using test::ReadFile;
using test::WriteFile;

class BulkLinesTest : public test::PlatformTest {
 protected:
  // Scans IN.TXT and writes its lines from `first` on to OUT.TXT; the output, "<error>" on one.
  std::string CopyFrom(uint64_t first, uint64_t& lines, uint64_t mapLimit = kMapLimit) {
    LineScan scan;
    if (ScanLines("IN.TXT", scan, mapLimit)) return "<error>";
    lines = scan.lines;
    if (WriteLinesFrom(scan, first, "OUT.TXT")) return "<error>";
    return ReadFile(Path("OUT.TXT"));
  }
};

// Every way of reading (mapped, block by block) and of writing (in bulk, and line by line as with
// SKAV_CRASH_AT) follows the line rules.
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
    for (uint64_t mapLimit : {kMapLimit, uint64_t(0)}) {
      for (const auto& c : cases) {
        WriteFile(Path("IN.TXT"), c.content);
        uint64_t lines = 0;
        EXPECT_EQ(CopyFrom(c.first, lines, mapLimit), c.written)
            << c.content << " from " << c.first << crash << " map limit " << mapLimit;
        EXPECT_EQ(lines, c.lines) << c.content << crash;
      }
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
    for (uint64_t mapLimit : {kMapLimit, uint64_t(0)}) {
      uint64_t lines = 0;
      EXPECT_EQ(CopyFrom(350001, lines, mapLimit), text(350000, 400000, "\r\n"));
      EXPECT_EQ(lines, 400001u);
      EXPECT_EQ(CopyFrom(299999, lines, mapLimit),
                text(299999, 300000, "\r\n") + longLine + "\r\n" + text(300000, 400000, "\r\n"));
      EXPECT_EQ(CopyFrom(300001, lines, mapLimit), text(300000, 400000, "\r\n"));
    }
  }
}

// The three readers of text (ReadLine, the line stream, the bulk count and copy) keep one set of
// line rules. Whatever the bytes, the bulk count and copy and the stream give what reading and
// writing line by line gives: random text of LFs, CRs and the odd Ctrl-Z, around the 64-byte
// steps of the fast count and the blocks. (The stream differs only for a line longer than its
// buffer, which it hands over as a head: streams_test.)
TEST_F(BulkLinesTest, SameAsLineByLineOnRandomText) {
  uint32_t seed = 7;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % range;
  };
  for (int round = 0; round < 300; ++round) {
    size_t size = round < 280 ? next(400) : (1 << 20) - 100 + next(300);
    std::string text;
    if (round % 2 == 0) {
      // Bytes at random from a few kinds.
      const char* alphabet = round % 4 == 0 ? "ab\r\n" : "abcdefgh\r\n\n";
      while (text.size() < size)
        text += next(5000) == 0 ? '\x1A' : alphabet[next(static_cast<uint32_t>(std::strlen(alphabet)))];
    } else {
      // Lines ended by CR LF, as logs are, with now and then an LF alone or a Ctrl-Z.
      while (text.size() < size) {
        text.append(next(100), static_cast<char>('a' + next(26)));
        uint32_t fault = next(400);
        text += fault == 0 ? "\n" : fault == 1 && next(10) == 0 ? "\x1A" : "\r\n";
      }
      text.resize(size);
    }
    WriteFile(Path("IN.TXT"), text);
    std::vector<std::string> lines;
    TextFile reader;
    ASSERT_EQ(CodeOf(OpenForReading(reader, "IN.TXT")), kOk);
    std::string line;
    while (ReadLine(reader, line)) lines.push_back(line);
    Close(reader);
    uint64_t first = next(static_cast<uint32_t>(lines.size() + 2));
    std::string expected;
    for (size_t i = first; i < lines.size(); ++i) expected += lines[i] + "\r\n";
    for (uint64_t mapLimit : {kMapLimit, uint64_t(0)}) {
      uint64_t count = 0;
      ASSERT_EQ(CopyFrom(first, count, mapLimit), expected) << "round " << round;
      ASSERT_EQ(count, lines.size()) << "round " << round;
    }
    ASSERT_EQ(test::StreamedLines("IN.TXT"), lines) << "round " << round;
    std::string whole;
    for (const std::string& each : lines) whole += each + "\r\n";
    test::StreamCopy("IN.TXT", "OUT.TXT");
    ASSERT_EQ(ReadFile(Path("OUT.TXT")), whole) << "round " << round;
  }
}

TEST_F(BulkLinesTest, Failures) {
  LineScan scan;
  EXPECT_EQ(CodeOf(ScanLines("MISSING.TXT", scan)), kFileNotFound);
  EXPECT_EQ(CodeOf(WriteLinesFrom(scan, 0, "OUT.TXT")), kBadFileName);  // nothing scanned
  WriteFile(Path("IN.TXT"), "A\r\nB\r\n");
  ASSERT_EQ(CodeOf(ScanLines("IN.TXT", scan)), kOk);
  EXPECT_EQ(CodeOf(WriteLinesFrom(scan, 1, "C:\\NODIR\\OUT.TXT")), kPathNotFound);
  SetFaultRule(FaultRule{Change::Write, "OUT.TXT", 1, kDiskFull});  // the copy after the creation
  EXPECT_EQ(CodeOf(WriteLinesFrom(scan, 1, "OUT.TXT")), kDiskFull);
  ASSERT_EQ(CodeOf(ScanLines("IN.TXT", scan, 0)), kOk);
  ASSERT_EQ(truncate(Path("IN.TXT").c_str(), 3), 0);  // shorter than scanned
  EXPECT_NE(CodeOf(WriteLinesFrom(scan, 1, "OUT.TXT")), kOk);
}

}  // namespace
}  // namespace skav::platform
