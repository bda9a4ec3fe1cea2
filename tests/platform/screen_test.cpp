#include "platform/platform.h"
#include "support/support.h"

namespace skav::platform {
namespace {

class ScreenTest : public test::PlatformTest {};

TEST_F(ScreenTest, WrapsAtColumn80) {
  Print(std::string(85, 'x'));
  EXPECT_EQ(ScreenRow(1), std::string(80, 'x'));
  EXPECT_EQ(ScreenRow(2), "xxxxx");
  EXPECT_EQ(CursorRow(), 2);
  EXPECT_EQ(CursorColumn(), 6);
}

TEST_F(ScreenTest, ScrollsPastRow25) {
  for (int i = 1; i <= 26; ++i) PrintLine("line " + std::to_string(i));
  EXPECT_EQ(ScreenRow(1), "line 3");
  EXPECT_EQ(ScreenRow(24), "line 26");
  EXPECT_EQ(ScreenRow(25), "");
  EXPECT_EQ(CursorRow(), 25);
}

TEST_F(ScreenTest, PrintZones) {
  Print("ABC");
  PrintAtNextZone("X");
  EXPECT_EQ(ScreenRow(1), "ABC           X");  // X in column 15
  PrintLine();
  PrintAtNextZone("Y");  // from column 1 the next zone is column 15 too
  EXPECT_EQ(ScreenRow(2), std::string(14, ' ') + "Y");
  PrintLine();
  Print(std::string(14, 'a'));
  PrintAtNextZone("Z");  // already on a zone: fourteen blanks
  EXPECT_EQ(ScreenRow(3), std::string(14, 'a') + std::string(14, ' ') + "Z");
  PrintLine();
  Print(std::string(75, 'b'));
  PrintAtNextZone("NAME.EXT");  // does not fit: goes to the next line
  EXPECT_EQ(ScreenRow(5), "NAME.EXT");
}

TEST_F(ScreenTest, ColoursCursorAndClear) {
  SetColour(kYellow);
  Print("Y");
  SetColour(kBrightWhite);
  Print("W");
  SetColour(kGrey);
  EXPECT_EQ(ScreenColour(1, 1), kYellow);
  EXPECT_EQ(ScreenColour(1, 2), kBrightWhite);
  Locate(8, 10);
  Print("here");
  EXPECT_EQ(ScreenRow(8), "         here");
  ClearScreen();
  EXPECT_EQ(ScreenDump(), std::string(25, '\n'));
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(CursorColumn(), 1);
}

TEST_F(ScreenTest, DumpShowsCodePage437) {
  PrintLine(std::string(3, kDoubleLine));
  Print("a\x1b[2Jb   ");  // a control character shows as its glyph, never as a control
  std::string dump = ScreenDump();
  EXPECT_EQ(dump.substr(0, dump.find('\n', dump.find('\n') + 1) + 1), "═══\na←[2Jb\n");
}

}  // namespace
}  // namespace skav::platform
