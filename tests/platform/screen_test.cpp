// SPDX-License-Identifier: GPL-2.0-or-later
#include <functional>

#include "platform/platform.h"
#include "support/host_doubles.h"
#include "support/support.h"

namespace skav::platform {
namespace {

// Makes screen calls in memory and checks what they leave in two places: the text sent to standard
// output, and the screen model read back by row, colour and cursor. A test of the output calls
// Capture first, then the screen calls, then Ended, which finishes the run and returns the text.
// With a terminal the output is ANSI sequences; without one it is a plain log that leaves out
// cursor moves, colours and blanking. Tests of the model alone skip Capture. A test that goes
// through several runs calls InitWith before each new Capture.
class ScreenTest : public test::PlatformTest {
 protected:
  // Standard output collected instead of written, as a terminal (ANSI) or not (plain text).
  void Capture(bool terminal) {
    host.writeOutput = true;
    test::CaptureStandardOutput();
    host.stdoutTerminal = terminal;
  }
  // What the run wrote once it has ended.
  std::string Ended() {
    // In plain text the end of the run ends a line still open, so it must come before the text is
    // read.
    FinishRun(0);
    return test::CapturedOutput();
  }
};

// Two short of the 80 columns: printed from column 1 it leaves the cursor at column 79 of the same
// row, with no wrap.
const std::string k78Blanks(78, ' ');

// Fills rows 1 to 5, some of them from several calls with a colour change or a beep between; the
// log must still join those pieces into one line.
void PrintCheckRows() {
  PrintLine("Reading SKAV.CFG in current directory.");
  PrintLine();
  Print("SATELITE_DIR=C:\\BBS\\IN\\");
  PrintLine(" ...OK");
  Print("HOLD_DIR=C:\\BBS\\HOLD\\");
  SetColour(kYellow);
  Print(" ...");
  PrintLine("Path not found");
  Beep();
  SetColour(kGrey);
  PrintLine("Log culling at 500 lines");
}

// Each case: screen calls as the program makes them, and the plain text they leave.
TEST_F(ScreenTest, PlainOutputReadsLikeALog) {
  const struct {
    const char* what;
    // Run only inside the loop below, after its InitWith and Capture, not while the table is
    // built.
    std::function<void()> calls;
    std::string text;
  } cases[] = {
      {"check rows, blanked from the bottom up, then the run header",
       [] {
         PrintCheckRows();
         // Rows 3 to 5 hold text and the rest are empty. None of these 19 blank lines may reach
         // the log, nor may blanking take back a line already written.
         for (int row = 21; row >= 3; --row) {
           Locate(row, 1);
           PrintLine(k78Blanks);
         }
         ClearScreen();
         SetColour(kYellow);
         PrintLine("SKAV  v1.99h beta                         02-12-94");
         PrintLine(std::string(5, kDoubleLine));
       },
       "Reading SKAV.CFG in current directory.\n"
       "\n"
       "SATELITE_DIR=C:\\BBS\\IN\\ ...OK\n"
       "HOLD_DIR=C:\\BBS\\HOLD\\ ...Path not found\n"
       "Log culling at 500 lines\n"
       "SKAV  v1.99h beta                         02-12-94\n"
       "═════\n"},
      {"an unchanged upload list: its line is blanked and written over from column 1",
       [] {
         PrintLine();
         Print("Searching for C:\\BBS\\UPLD\\02-13-94.LST");
         // Goes back to column 1 of the same row. The blanks over the old text add nothing to the
         // log, but the different text printed next has to end the old line and start its own.
         Locate(CursorRow(), 1);
         Print(std::string(75, ' '));
         Locate(CursorRow(), 1);
         PrintLine("Processing C:\\BBS\\IDX\\RECEIVED.NOT");
       },
       "\n"
       "Searching for C:\\BBS\\UPLD\\02-13-94.LST\n"
       "Processing C:\\BBS\\IDX\\RECEIVED.NOT\n"},
      {"a new list: the line is completed",
       [] {
         Print("Searching for C:\\BBS\\UPLD\\02-12-94.LST");
         PrintLine("  NEW");
       },
       "Searching for C:\\BBS\\UPLD\\02-12-94.LST  NEW\n"},
      {"a missing list: the screen line stays open, the text line is ended",
       [] {
         Print("Searching for C:\\BBS\\UPLD\\02-13-94.LST");
         // Ends the line in the log only; the cursor stays where it is, so on the screen the next
         // text follows on the same row.
         EndTextLine();
         PrintLine("Processing C:\\BBS\\IDX\\RECEIVED.NOT");
       },
       "Searching for C:\\BBS\\UPLD\\02-13-94.LST\n"
       "Processing C:\\BBS\\IDX\\RECEIVED.NOT\n"},
      {"the purge line over a blanked row, then the work area cleared row by row",
       [] {
         PrintLine("Today is Sunday 02-13-1994 the Julian Date is 044");
         Locate(5, 1);
         PrintLine(k78Blanks);
         Locate(5, 1);
         PrintLine("Deleting C:\\BBS\\IDX\\SKAV.IDX entries over 7 days old.");
         // Starting at row 23, the line end only moves to row 24 and nothing scrolls. The last
         // pass leaves the cursor on row 6. An empty PrintLine after blanks adds no empty line to
         // the log, unlike one made on an untouched row.
         for (int row = 23; row >= 5; --row) {
           Locate(row, 1);
           Print(k78Blanks);
           PrintLine();
         }
         PrintLine("Processing C:\\BBS\\IDX\\RECEIVED.NOT");
       },
       "Today is Sunday 02-13-1994 the Julian Date is 044\n"
       "Deleting C:\\BBS\\IDX\\SKAV.IDX entries over 7 days old.\n"
       "Processing C:\\BBS\\IDX\\RECEIVED.NOT\n"},
      {"Working... written again over itself, then the file lines over it",
       [] {
         Locate(7, 1);
         PrintLine();
         PrintLine("Working...");
         Locate(8, 1);
         Locate(8, 1);
         // The same ten characters fall on those already in row 8 and the 38 blanks show nothing,
         // so the log has this text once. The file line printed next from column 1 differs, and
         // becomes a new line.
         Print("Working..." + std::string(38, ' '));
         Locate(8, 1);
         PrintLine("Moving file to C:\\FIDO\\TOSS\\TX000001.TIC");
         PrintLine("Moving file to C:\\FIDO\\TOSS\\NODEDIFF.A52");
       },
       "\n"
       "Working...\n"
       "Moving file to C:\\FIDO\\TOSS\\TX000001.TIC\n"
       "Moving file to C:\\FIDO\\TOSS\\NODEDIFF.A52\n"},
      {"the busy warning's countdown, ended by the end of the run",
       [] {
         ClearScreen();
         PrintLine("C:\\BBS\\SEM\\SKAV.BSY detected...");
         PrintLine();
         Print("Hit any Key to reset and run ");
         for (int i = 0; i < 3; ++i) {
           Beep();
           Print(".");
           // A pause sends out the text so far but must not end the line, or each dot would stand
           // on its own. The line end after the third dot comes from the end of the run.
           Pause(1);
         }
       },
       "C:\\BBS\\SEM\\SKAV.BSY detected...\n"
       "\n"
       "Hit any Key to reset and run ...\n"},
      {"the failure line after an open line",
       [] {
         Print("Searching for C:\\BBS\\UPLD\\02-13-94.LST");
         // Has to start on a line of its own although the search line is open. The host path below
         // it is where the DOS path lies under the test's directory.
         ShowFailure({kPathNotFound, "opening", "C:\\BBS\\IDX\\RECEIVED.NOT"});
       },
       "Searching for C:\\BBS\\UPLD\\02-13-94.LST\n"
       "SKAV: Path not found (76) opening C:\\BBS\\IDX\\RECEIVED.NOT\n"
       "  host path " + Path("BBS/IDX/RECEIVED.NOT") + "\n"},
      {"names in print zones, the sixth on the next line",
       [] {
         Print("NAME0001.ZIP");
         // Zones start at columns 1, 15, 29, 43, 57 and 71. The fifth name ends at column 68; the
         // sixth would run from 71 to 82, past column 80, so it goes to the next row.
         for (int i = 2; i <= 6; ++i) PrintAtNextZone("NAME000" + std::to_string(i) + ".ZIP");
         PrintLine();
       },
       "NAME0001.ZIP  NAME0002.ZIP  NAME0003.ZIP  NAME0004.ZIP  NAME0005.ZIP\n"
       "NAME0006.ZIP\n"},
      {"a wrap at column 80 does not end a line; empty lines stay",
       [] {
         // Fills row 1 and puts five characters on row 2, yet stays one line in the log. The 80
         // characters after it fill a row exactly and must still get just one line end.
         PrintLine(std::string(85, 'x'));
         PrintLine(std::string(80, 'y'));
         PrintLine();
         PrintLine("z");
       },
       std::string(85, 'x') + "\n" + std::string(80, 'y') + "\n\nz\n"},
      {"the same text again on another row, and after a clear, is new",
       [] {
         // Text counts as already shown only where it matches what its own row holds, so the
         // second row's copy is written, and so is the one after the clear.
         PrintLine("Working...");
         PrintLine("Working...");
         ClearScreen();
         PrintLine("Working...");
       },
       "Working...\nWorking...\nWorking...\n"},
      {"a text line that fell off the top of the screen",
       [] {
         for (int i = 1; i <= 26; ++i) PrintLine("line " + std::to_string(i));
         Locate(1, 1);
         Print("line 3");  // row 1 shows line 3 after the scroll: nothing new
         Locate(25, 1);
         PrintLine("line 27");
       },
       [] {
         std::string text;
         for (int i = 1; i <= 27; ++i) text += "line " + std::to_string(i) + "\n";
         return text;
       }()},
      {"code page 437 as UTF-8, control characters as their glyphs",
       [] { PrintLine("\xC9\xCD\xBB a\x1b[2Jb\x07"); },
       "╔═╗ a←[2Jb•\n"},
  };
  for (const auto& c : cases) {
    // Each case is a run of its own and counts on an empty screen with the cursor at row 1, column
    // 1; rows left from the case before would change what counts as new.
    InitWith({});
    Capture(false);
    c.calls();
    EXPECT_EQ(Ended(), c.text) << c.what;
  }
}

TEST_F(ScreenTest, PlainOutputSoFarGoesOutAtEachPause) {
  Capture(false);
  Print("Hit any Key to reset and run ");
  Pause(1);
  // The captured text is everything since Capture, so each check repeats the text of the one
  // before. No line end yet: the line is still open.
  EXPECT_EQ(test::CapturedOutput(), "Hit any Key to reset and run ");
  Print(".");
  Pause(1);
  EXPECT_EQ(test::CapturedOutput(), "Hit any Key to reset and run .");
  Locate(5, 1);
  Print(k78Blanks);
  Pause(1);  // the dots' line was ended by the next text; a blank one shows nothing
  EXPECT_EQ(test::CapturedOutput(), "Hit any Key to reset and run .\n");
  // The line was already ended at the last pause, so finishing the run adds no second line end.
  EXPECT_EQ(Ended(), "Hit any Key to reset and run .\n");
}

TEST_F(ScreenTest, TheScreenModelKeepsWhatThePlainTextLeavesOut) {
  Capture(false);
  Print("Searching for C:\\BBS\\UPLD\\02-13-94.LST");
  EndTextLine();
  PrintLine("Processing C:\\BBS\\IDX\\RECEIVED.NOT");
  Locate(3, 1);
  Print("Working..." + std::string(38, ' '));
  // The two texts touch because EndTextLine did not move the cursor, though the log has them on
  // separate lines.
  EXPECT_EQ(ScreenRow(1), "Searching for C:\\BBS\\UPLD\\02-13-94.LSTProcessing C:\\BBS\\IDX\\RECEIVED.NOT");
  EXPECT_EQ(ScreenRow(3), "Working...");
  EXPECT_EQ(CursorRow(), 3);
  // Ten characters and 38 blanks leave the cursor at column 49; the blanks move it although
  // ScreenRow leaves them off the end.
  EXPECT_EQ(CursorColumn(), 49);
}

// The banner and the date line come after every clear: without a terminal they are written once
// per run, while every screen still shows them; on a terminal each screen draws them.
TEST_F(ScreenTest, LinesOfEveryScreenAreWrittenOncePerRun) {
  // Draws two screens, one for each line of the list, so the banner and the date line are asked
  // for again after a clear.
  auto screens = [] {
    for (const char* line : {"Searching for C:\\BBS\\UPLD\\02-13-94.LST", "Working..."}) {
      ClearScreen();
      PrintLineOnce("SKAV  v1.99h beta");
      PrintLineOnce("Today is Sunday");
      Print("open line ");
      PrintLineOnce("Today is Sunday");  // a repeat after an open line ends that line first
      PrintLine(line);
    }
  };
  Capture(false);
  screens();
  // The rows are those of the second screen: lines held back from the log are still drawn.
  EXPECT_EQ(ScreenRow(1), "SKAV  v1.99h beta");
  EXPECT_EQ(ScreenRow(2), "Today is Sunday");
  EXPECT_EQ(ScreenRow(3), "open line Today is Sunday");
  EXPECT_EQ(ScreenRow(4), "Working...");
  // The second screen adds only its open line and its last line. The repeated date line is not
  // written, but it still ends the open line, whose last blank is kept.
  EXPECT_EQ(Ended(),
            "SKAV  v1.99h beta\nToday is Sunday\nopen line \nSearching for "
            "C:\\BBS\\UPLD\\02-13-94.LST\nopen line \nWorking...\n");
  InitWith({});
  Capture(true);
  screens();
  std::string ansi = Ended();
  size_t banners = 0;
  for (size_t at = ansi.find("SKAV  v1.99h"); at != std::string::npos;
       at = ansi.find("SKAV  v1.99h", at + 1))
    ++banners;
  // One for each of the two screens, where the plain log had one for the whole run.
  EXPECT_EQ(banners, 2u);
}

// The terminal gets the screen as ANSI/VT sequences, byte for byte as before plain text had
// rules of its own.
TEST_F(ScreenTest, TerminalRendering) {
  Capture(true);
  ClearScreen();
  SetColour(kYellow);
  PrintLine("AB");
  SetColour(kGrey);
  Print("Searching");
  Locate(CursorRow(), 1);
  Print("   ");
  Locate(8, 10);
  Print(std::string(2, kDoubleLine));
  Beep();
  SetColour(kBrightWhite);
  PrintLine();
  // Blanks and cursor moves are sent here as they are. Each colour begins with 0, which takes off
  // the bold that yellow turned on; without it grey would stay bold.
  EXPECT_EQ(Ended(),
            "\x1b[2J\x1b[H\x1b[0;1;33mAB\r\n\x1b[0;37mSearching\x1b[2;1H   \x1b[8;10H══\a"
            "\x1b[0;1;37m\r\n");
}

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
  // Leaves the cursor at column 4, so eleven blanks lead to the zone at column 15.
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
  // The cursor is at column 76, past the last zone start at 71. The next would be column 85, so
  // the name starts row 5 at column 1.
  Print(std::string(75, 'b'));
  PrintAtNextZone("NAME.EXT");  // does not fit: goes to the next line
  EXPECT_EQ(ScreenRow(5), "NAME.EXT");
}

TEST_F(ScreenTest, ColoursCursorAndClear) {
  SetColour(kYellow);
  Print("Y");
  SetColour(kBrightWhite);
  Print("W");
  // Set before the colours are read, to show that a cell keeps the colour it was printed in.
  SetColour(kGrey);
  EXPECT_EQ(ScreenColour(1, 1), kYellow);
  EXPECT_EQ(ScreenColour(1, 2), kBrightWhite);
  Locate(8, 10);
  Print("here");
  EXPECT_EQ(ScreenRow(8), "         here");
  ClearScreen();
  // One line end for each of the 25 rows, with no blanks before it.
  EXPECT_EQ(ScreenDump(), std::string(25, '\n'));
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(CursorColumn(), 1);
}

TEST_F(ScreenTest, DumpShowsCodePage437) {
  PrintLine(std::string(3, kDoubleLine));
  Print("a\x1b[2Jb   ");  // a control character shows as its glyph, never as a control
  std::string dump = ScreenDump();
  // The inner find gives the end of the first line and the outer one that of the second, so just
  // these two rows are compared. The three blanks after b are dropped.
  EXPECT_EQ(dump.substr(0, dump.find('\n', dump.find('\n') + 1) + 1), "═══\na←[2Jb\n");
}

}  // namespace
}  // namespace skav::platform
