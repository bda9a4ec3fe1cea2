// SPDX-License-Identifier: GPL-2.0-or-later
#include "mov_test_support.h"

namespace skav {
namespace {

using Lines = std::vector<std::string>;

// Drives the steps of the posting message one at a time. Entries can be appended with no heading
// before them, so a test can look at the format of an entry alone.
class PostingMessageTest : public test::MovTest {
 protected:
  void Entry(const std::string& dataFile, const std::string& area, const Lines& description) {
    TicInfo tic;
    tic.dataFile = dataFile;
    tic.area = area;
    // The lines must fit the fixed array in TicInfo, since std::copy checks no bounds. Places left
    // over stay empty and give no line in the message.
    std::copy(description.begin(), description.end(), tic.description.begin());
    AppendPostingEntry(tic);
  }
  std::string Message() { return test::ReadFile(Path("IDX/STIC.MSG")); }
};

TEST_F(PostingMessageTest, TwoEntriesAsWrittenByHand) {
  test::Settings().BBS_NAME = "The Test BBS";
  BeginPostingMessage();
  Entry("NODELIST.A45", "NODELIST", {"Desc: WEEKLY NODELIST"});
  Entry("A.ZIP", "FILES", {"Desc: FIRST PART OF IT", "      AND THE REST"});
  EndPostingMessage(2);
  const std::string expected =
      "                             The Test BBS\r\n"
      "            The following files were received on 02-12-1994\r\n"
      "----------------------------------------------------------------------\r\n"
      "File: NODELIST.A45                                      Area: NODELIST\r\n"
      "Desc: WEEKLY NODELIST\r\n"
      "......................................................................\r\n"
      "File: A.ZIP                               Area: FILES\r\n"
      "Desc: FIRST PART OF IT\r\n"
      "      AND THE REST\r\n"
      "......................................................................\r\n"
      "Total number of files 2 \r\n"
      " \r\n";
  Lines got = test::Lines(Message());
  Lines want = test::Lines(expected);
  // Stops the test here when the counts differ, because the loop below indexes both lists by the
  // same number.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
  // Zones are 14 columns wide, and the area starts two whole zones after the next zone begins.
  // "File: NODELIST.A45" has 18 characters, so 28 + 28 = 56; "File: A.ZIP" has 11, so 14 + 28 =
  // 42.
  EXPECT_EQ(got[3].find("Area: "), 56u);
  EXPECT_EQ(got[6].find("Area: "), 42u);
}

// The message is shown to the BBS's callers: control characters arrive as "?", code page 437
// text stays.
TEST_F(PostingMessageTest, ControlCharactersAreQuestionMarks) {
  // The first literal is split after \x1B because a hexadecimal escape would take the B that
  // follows as another digit.
  Entry("A\x1B" "B.ZIP", "NET\x1B]0;X\x07", {"Desc: \x1B[2JBELL\x07 TAB\t DEL\x7F \xB0\xDB\xFF",
                                             "      \x01\x1F END"});
  // One "?" stands for one control character, so the columns hold: "File: A?B.ZIP" is 13
  // characters and 29 blanks bring the area to column 42.
  EXPECT_EQ(Message(), "File: A?B.ZIP" + std::string(29, ' ') + "Area: NET?]0;X?\r\n"
                       "Desc: ?[2JBELL? TAB? DEL? \xB0\xDB\xFF\r\n"
                       "      ?? END\r\n" + std::string(70, '.') + "\r\n");
}

TEST_F(PostingMessageTest, FileLineZones) {
  const struct {
    std::string dataFile;
    size_t areaColumn;  // counting from 0; a text ending on a zone gets a whole zone of blanks
  } cases[] = {{"A.ZIP", 42}, {"NODELIST.A45", 56}, {"ABCDEFG", 42}, {"ABCDEFGH", 56},
               {"ABCDEFGH.ZIP", 56},
               {"", 42}};
  for (const auto& c : cases) {
    Fresh();
    Entry(c.dataFile, "AREA", {});
    Lines lines = test::Lines(Message());
    ASSERT_EQ(lines.size(), 2u);
    // The 6 is the length of "File: ". For A.ZIP that leaves 42 - 6 - 5 = 31 blanks.
    EXPECT_EQ(lines[0], "File: " + c.dataFile +
                            std::string(c.areaColumn - 6 - c.dataFile.size(), ' ') + "Area: AREA");
    EXPECT_EQ(lines[1], std::string(70, '.'));
  }
}

TEST_F(PostingMessageTest, NameCentredOnSeventyColumns) {
  // The blanks are (70 - length) / 2, rounded down: "odd" gets 67 / 2 = 33. A leading blank counts
  // as part of the name and is kept, so " Old Mill" has 9 characters and gets 30.
  const struct {
    std::string name;
    size_t blanks;
  } cases[] = {{"0123456789", 30}, {std::string(69, 'N'), 0}, {std::string(70, 'N'), 0},
               {"odd", 33}, {" Old Mill", 30}};
  for (const auto& c : cases) {
    test::Settings().BBS_NAME = c.name;
    BeginPostingMessage();
    Lines lines = test::Lines(Message());
    // Title, date line and rule. The count stays at three through the loop because each call
    // starts the message anew.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string(c.blanks, ' ') + c.name);
  }
}

TEST_F(PostingMessageTest, NoNameNoTitleLine) {
  test::Settings().BBS_NAME = "";
  BeginPostingMessage();
  EXPECT_EQ(Message(),
            "            The following files were received on 02-12-1994\r\n" +
                std::string(70, '-') + "\r\n");
}

TEST_F(PostingMessageTest, BeginReplacesAnEarlierMessage) {
  test::WriteFile(Path("IDX/STIC.MSG"), "an old message\r\nwith two lines\r\n");
  BeginPostingMessage();
  EXPECT_EQ(test::Lines(Message()).size(), 2u);
  EXPECT_EQ(Message().find("old"), std::string::npos);
}

}  // namespace
}  // namespace skav
