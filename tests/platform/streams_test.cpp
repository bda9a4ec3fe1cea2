// SPDX-License-Identifier: GPL-2.0-or-later
#include <string>
#include <vector>

#include "platform/line_streams.h"
#include "platform/platform.h"
#include "support/support.h"

namespace skav::platform {
namespace {

using test::ReadFile;
using test::WriteFile;

// Checks how a text file is cut into lines and how it is copied. LinesOf writes IN.TXT and reads
// it back line by line into Seen records; Copied then copies that same file, so it must come after
// LinesOf. Several contents are sized by this buffer, to put line ends and text across its edge.
constexpr uint64_t kBuffer = 1 << 20;  // the stream's buffer

struct Seen {
  std::string text;
  // False when the line is too long for the buffer; text then holds only its first kLineHeadBytes
  // bytes.
  bool whole;
  // Byte offsets in the file: end excludes the line end and next is past it, so "AB\r\n" gives 0,
  // 2 and 4.
  uint64_t start, end, next;
  bool crLf;
  bool operator==(const Seen&) const = default;
};

class StreamsTest : public test::PlatformTest {
 protected:
  std::vector<Seen> LinesOf(const std::string& content) {
    WriteFile(Path("IN.TXT"), content);
    LineStream in;
    EXPECT_EQ(CodeOf(OpenLineStream(in, "IN.TXT")), kOk);
    std::vector<Seen> seen;
    StreamLine line;
    while (NextLine(in, line))
      seen.push_back({std::string(line.text), line.whole, line.start, line.end, line.next,
                      line.crLf});
    // Without this, a failed read could pass for the end of the file.
    EXPECT_EQ(in.file.error, kOk);
    return seen;
  }

  // Every line of IN.TXT copied to OUT.TXT.
  std::string Copied() {
    test::StreamCopy("IN.TXT", "OUT.TXT");
    return ReadFile(Path("OUT.TXT"));
  }
};

TEST_F(StreamsTest, LinesWithTheirOffsets) {
  const std::string head(kLineHeadBytes, 'L');
  // The CR at offset kBuffer - 1 is the last byte of one buffer, and its LF the first of the next.
  const std::string upToCr =
      head + std::string(kBuffer - 1 - head.size(), 'l');  // CR ends a buffer
  const struct {
    const char* what;
    std::string content;
    std::vector<Seen> lines;
    // Lines go out with CR LF however they ended, long ones in full. A CR without LF is text, so
    // "CD\r" becomes "CD\r\r\n".
    std::string copied;
  } cases[] = {
      {"CR LF",
       "AB\r\nC\r\n",
       {{"AB", true, 0, 2, 4, true}, {"C", true, 4, 5, 7, true}},
       "AB\r\nC\r\n"},
      {"LF alone, an empty line",
       "AB\n\nC\r\n",
       {{"AB", true, 0, 2, 3, false}, {"", true, 3, 3, 4, false}, {"C", true, 4, 5, 7, true}},
       "AB\r\n\r\nC\r\n"},
      {"no last line end, a CR within",
       "A\rB\r\nCD\r",
       {{"A\rB", true, 0, 3, 5, true}, {"CD\r", true, 5, 8, 8, false}},
       "A\rB\r\nCD\r\r\n"},
      {"a Ctrl-Z",
       "AB\r\nC\x1A"
       "D\r\n",
       {{"AB", true, 0, 2, 4, true}, {"C", true, 4, 5, 5, false}},
       "AB\r\nC\r\n"},
      {"an empty file", "", {}, ""},
      {"a line longer than the buffer, its CR at the buffer's end",
       upToCr + "\r\nB\n",
       {{head, false, 0, kBuffer - 1, kBuffer + 1, true},
        {"B", true, kBuffer + 1, kBuffer + 2, kBuffer + 3, false}},
       upToCr + "\r\nB\r\n"},
      {"a line longer than the buffer, LF alone, no end after it",
       "A\n" + upToCr + "x\nB",
       {{"A", true, 0, 1, 2, false},
        {head, false, 2, kBuffer + 2, kBuffer + 3, false},
        {"B", true, kBuffer + 3, kBuffer + 4, kBuffer + 4, false}},
       "A\r\n" + upToCr + "x\r\nB\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(LinesOf(c.content) == c.lines);
    EXPECT_TRUE(Copied() == c.copied);
  }
}

// A line that straddles two reads keeps its text whole.
TEST_F(StreamsTest, ALineAcrossTwoReads) {
  // CR LF takes offsets kBuffer - 3 and kBuffer - 2, so X is the first read's last byte and YZ
  // comes with the second.
  std::string first(kBuffer - 3, 'a');
  std::vector<Seen> lines = LinesOf(first + "\r\nXYZ\r\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], (Seen{"XYZ", true, kBuffer - 1, kBuffer + 2, kBuffer + 4, true}));
}

}  // namespace
}  // namespace skav::platform
