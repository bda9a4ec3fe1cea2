// SPDX-License-Identifier: GPL-2.0-or-later
#include "mov_support.h"

namespace skav {
namespace {

using Lines = test::LineList;
using test::Listing;
using test::RunLog;
using test::RunScreen;

using test::kHoldToToss;

// Seven ZIP files dated on the first seven days of January 1994, written in reverse, and one
// file of the default file specification dated after them.
void SevenFiles(test::MovBbs& bbs) {
  // F7.ZIP is created first and F1.ZIP last, so the order of creation is the opposite of the order
  // by date. Tests with a count limit rely on this: a run that took files as they were created
  // would move F7.ZIP first.
  for (int day = 7; day >= 1; --day)
    bbs.Hold("F" + std::to_string(day) + ".ZIP", "data",
             "01-0" + std::to_string(day) + "-1994 10:00");
  // Its content differs from the "data" of the seven others, so a test can tell from the first
  // letter of a name what the moved file must hold.
  bbs.Hold("0000FFFF.001", "default", "01-09-1994 08:00");
}

// A bare MOV takes the default file specification, and a number after MOV limits how many files
// move, oldest first here. MOV500 is announced as "all", while MOV25 keeps its number although
// only seven files match.
TEST(MovRun, CountLimitAndCountText) {
  const struct {
    std::vector<std::string> arguments;
    // The command line as the system log shows it: in upper case even when typed in lower case, so
    // "mov25 -p -f*.zip" becomes "MOV25 -P -F*.ZIP".
    std::string commandLine;
    std::string trying;
    // In the order the files must move, since the expected log and screen lines are built from
    // this list and compared line by line.
    Lines moved;
    // Starts with its own blank, so the same text serves for the log and the screen. It is not
    // looked at when nothing moves.
    std::string summary;
  } cases[] = {
      {{"MOV"}, "MOV", "Trying to move all file(s) matching filespec 0000FFFF.*",
       {"0000FFFF.001"}, " 1 of 1 file(s) processed..."},
      {{"MOV5", "-F*.ZIP"}, "MOV5 -F*.ZIP", "Trying to move 5 file(s) matching filespec *.ZIP",
       {"F1.ZIP", "F2.ZIP", "F3.ZIP", "F4.ZIP", "F5.ZIP"}, " 5 of 7 file(s) processed..."},
      {{"MOV500", "-F*.ZIP"}, "MOV500 -F*.ZIP",
       "Trying to move all file(s) matching filespec *.ZIP",
       {"F1.ZIP", "F2.ZIP", "F3.ZIP", "F4.ZIP", "F5.ZIP", "F6.ZIP", "F7.ZIP"},
       " 7 of 7 file(s) processed..."},
      {{"mov25", "-p", "-f*.zip"}, "MOV25 -P -F*.ZIP",
       "Trying to move 25 file(s) matching filespec *.ZIP",
       {"F1.ZIP", "F2.ZIP", "F3.ZIP", "F4.ZIP", "F5.ZIP", "F6.ZIP", "F7.ZIP"},
       " 7 of 7 file(s) processed..."},
      {{"MOV", "-FTIC"}, "MOV -FTIC", "Trying to move all file(s) matching filespec *.TIC", {},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commandLine);
    test::MovBbs bbs;
    SevenFiles(bbs);
    test::RunResult r = bbs.Run(c.arguments);
    EXPECT_EQ(r.status, 0);
    // The log and the screen tell the same story in two forms: log lines begin with a blank and
    // empty ones hold a single blank, while screen rows have neither.
    Lines work = {" " + c.trying, " " + kHoldToToss, " "};
    Lines rows = {"", c.trying, kHoldToToss, ""};
    Lines movLog;
    for (const std::string& name : c.moved) {
      work.push_back(" 02-12-94 14:05 Op=Move " + name + " to C:\\BBS\\TOSS\\");
      rows.push_back("Moving file to C:\\BBS\\TOSS\\" + name);
      EXPECT_EQ(bbs.Content("BBS/TOSS/" + name), name[0] == 'F' ? "data" : "default");
      EXPECT_FALSE(bbs.Exists("BBS/HOLD/" + name));
    }
    // Without a match the message follows the heading directly: no blank line and no "n of m"
    // summary come after it.
    if (c.moved.empty()) {
      work.push_back(" No matching file(s) found...");
      rows.push_back("No matching file(s) found...");
    } else {
      work.insert(work.end(), {" ", c.summary});
      rows.insert(rows.end(), {"", c.summary});
    }
    EXPECT_EQ(bbs.LogLines(), RunLog(c.commandLine, work));
    EXPECT_EQ(test::ScreenLines(r.screen), RunScreen(rows));
  }
}

// A line of SMOV.LOG is the date without its year, the time, the operation and the target
// directory, followed directly by the file's listing line. The 4 is the length of "data".
TEST(MovRun, MovLogLinesAreTheListingLines) {
  test::MovBbs bbs;
  SevenFiles(bbs);
  bbs.Run({"MOV2", "-F*.ZIP"});
  const std::string move = "02-12 14:05 Move C:\\BBS\\TOSS\\";
  EXPECT_EQ(bbs.LogLines("SMOV.LOG"), (Lines{move + Listing("F1.ZIP", "4", "01-01-94", "10:00"),
                                             move + Listing("F2.ZIP", "4", "01-02-94", "10:00")}));
}

// The month outweighs the year in the order of files: 01-05-1994 goes before 12-20-1993 although
// it is the newer date. With a limit of one, only JAN.ZIP moves.
TEST(MovRun, JanuaryBeforeDecember) {
  test::MovBbs bbs;
  bbs.Hold("DEC.ZIP", "old", "12-20-1993 10:00");
  bbs.Hold("JAN.ZIP", "new", "01-05-1994 10:00");
  test::RunResult r = bbs.Run({"MOV1", "-F*.ZIP"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(bbs.Exists("BBS/TOSS/JAN.ZIP"));
  EXPECT_TRUE(bbs.Exists("BBS/HOLD/DEC.ZIP"));
  Lines log = bbs.LogLines();
  // The summary stands just before the three closing lines of the log, hence the fourth line from
  // the end. The check on the size comes first because a shorter log would make the unsigned index
  // wrap around.
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[log.size() - 4], " 1 of 2 file(s) processed...");
}

// A.ZIP is the oldest, so it is tried first, but its name is taken in TOSS_DIR and no safe
// directory is set, so it stays. Had it used up one of the two moves, C.ZIP would have stayed too.
// D.ZIP shows that the limit still holds, and the summary counts A.ZIP among the four that
// matched.
TEST(MovRun, FileThatIsNotMovedDoesNotCountTowardTheLimit) {
  test::MovBbs bbs;
  bbs.Configure({"SAFE_DIR="});
  bbs.Hold("A.ZIP", "incoming", "03-01-1993 10:00");
  bbs.Hold("B.ZIP", "b", "03-02-1993 10:00");
  bbs.Hold("C.ZIP", "c", "03-03-1993 10:00");
  bbs.Hold("D.ZIP", "d", "03-04-1993 10:00");
  bbs.WriteFile("BBS/TOSS/A.ZIP", "already there");
  test::RunResult r = bbs.Run({"MOV2", "-F*.ZIP"});
  EXPECT_EQ(r.status, 0);
  const std::string trying = "Trying to move 2 file(s) matching filespec *.ZIP";
  EXPECT_EQ(bbs.LogLines(),
            RunLog("MOV2 -F*.ZIP", {" " + trying, " " + kHoldToToss, " ",
                                    " 02-12-94 14:05 Op=Move B.ZIP to C:\\BBS\\TOSS\\",
                                    " 02-12-94 14:05 Op=Move C.ZIP to C:\\BBS\\TOSS\\", " ",
                                    " 2 of 4 file(s) processed..."}));
  EXPECT_EQ(bbs.Content("BBS/HOLD/A.ZIP"), "incoming");
  EXPECT_EQ(bbs.Content("BBS/TOSS/A.ZIP"), "already there");
  EXPECT_TRUE(bbs.Exists("BBS/TOSS/B.ZIP"));
  EXPECT_TRUE(bbs.Exists("BBS/TOSS/C.ZIP"));
  EXPECT_TRUE(bbs.Exists("BBS/HOLD/D.ZIP"));
}

// The worked example: NODELIST.A45 from C:\HOLD\ to C:\TOSS\ at 14:05 on 02-12-1994.
TEST(MovRun, WorkedExample) {
  test::MovBbs bbs;
  test::MakeDirs(bbs.Host("HOLD"));
  test::MakeDirs(bbs.Host("TOSS"));
  bbs.Configure({"HOLD_DIR=C:\\HOLD\\", "TOSS_DIR=C:\\TOSS\\"});
  // The size is chosen to have five digits, so that the listing line shows its thousands
  // separator: 12,345.
  bbs.Put("HOLD/NODELIST.A45", std::string(12345, 'n'), "02-10-1994 09:30");
  test::RunResult r = bbs.Run({"MOV", "-FNODELIST.A45"});
  EXPECT_EQ(r.status, 0);
  const std::string trying = "Trying to move all file(s) matching filespec NODELIST.A45";
  const std::string fromTo = "From: C:\\HOLD\\  To: C:\\TOSS\\";
  EXPECT_EQ(bbs.LogLines(), RunLog("MOV -FNODELIST.A45",
                                   {" " + trying, " " + fromTo, " ",
                                    " 02-12-94 14:05 Op=Move NODELIST.A45 to C:\\TOSS\\", " ",
                                    " 1 of 1 file(s) processed..."}));
  EXPECT_EQ(bbs.LogLines("SMOV.LOG"),
            Lines{"02-12 14:05 Move C:\\TOSS\\NODELIST.A45        12,345 02-10-94  09:30 "});
  EXPECT_EQ(test::ScreenLines(r.screen),
            RunScreen({"", trying, fromTo, "", "Moving file to C:\\TOSS\\NODELIST.A45", "",
                       " 1 of 1 file(s) processed..."}));
  EXPECT_TRUE(bbs.Exists("TOSS/NODELIST.A45"));
  EXPECT_FALSE(bbs.Exists("HOLD/NODELIST.A45"));
}

// The earlier line must survive as the whole content of SMOV.LOG, which shows that such a run
// neither empties the log nor adds to it.
TEST(MovRun, NoMatchingFileLeavesTheMovLogAlone) {
  test::MovBbs bbs;
  bbs.WriteFile("BBS/LOGS/SMOV.LOG", "an earlier line\r\n");
  bbs.Hold("A.ZIP", "a", "01-01-1994 10:00");
  test::RunResult r = bbs.Run({"MOV", "-F*.ARJ"});
  EXPECT_EQ(r.status, 0);
  // Three rows of program heading, an empty row, the "Trying" row, the "From" row and another
  // empty row come first, which puts the message at index 7.
  EXPECT_EQ(test::ScreenLines(r.screen)[7], "No matching file(s) found...");
  EXPECT_EQ(bbs.Content("BBS/LOGS/SMOV.LOG"), "an earlier line\r\n");
  EXPECT_TRUE(bbs.Exists("BBS/HOLD/A.ZIP"));
}

// The screen explains the refusal for each file, but the system log gets no line per file, only
// the summary. Both files count as matched and neither as processed, and the run still ends with
// status 0.
TEST(MovRun, HoldEqualToTossMovesNothing) {
  test::MovBbs bbs;
  bbs.Configure({"TOSS_DIR=C:\\BBS\\HOLD\\"});
  bbs.Hold("A.ZIP", "a", "01-01-1994 10:00");
  bbs.Hold("B.ZIP", "b", "01-02-1994 10:00");
  test::RunResult r = bbs.Run({"MOV", "-F*.ZIP"});
  EXPECT_EQ(r.status, 0);
  const std::string trying = "Trying to move all file(s) matching filespec *.ZIP";
  const std::string fromTo = "From: C:\\BBS\\HOLD\\  To: C:\\BBS\\HOLD\\";
  EXPECT_EQ(bbs.LogLines(), RunLog("MOV -F*.ZIP", {" " + trying, " " + fromTo, " ", " ",
                                                   " 0 of 2 file(s) processed..."}));
  Lines rows = {"", trying, fromTo, ""};
  for (const std::string name : {"A.ZIP", "B.ZIP"})
    rows.insert(rows.end(), {"Moving file to C:\\BBS\\HOLD\\" + name,
                             " The Origination and Termination Directories Match",
                             " C:\\BBS\\HOLD\\ = C:\\BBS\\HOLD\\",
                             " " + name + " cannot be copied onto itself !", ""});
  // Each refusal already ends with an empty row, so two empty rows precede the summary.
  rows.insert(rows.end(), {"", " 0 of 2 file(s) processed..."});
  EXPECT_EQ(test::ScreenLines(r.screen), RunScreen(rows));
  EXPECT_EQ(bbs.LogLines("SMOV.LOG"), Lines{});
  EXPECT_TRUE(bbs.Exists("BBS/HOLD/A.ZIP"));
  EXPECT_TRUE(bbs.Exists("BBS/HOLD/B.ZIP"));
}

// Copies to another drive, a diversion by rename, and with -K copies that keep their sources.
TEST(MovRun, CopiesAndDiversionsAcrossDrives) {
  // With -K the expected texts of a diversion differ too: the system log line has no leading
  // blank, and SMOV.LOG says "Safe to" instead of "Safe". The comparison is exact, so the two
  // forms must not be made alike.
  const struct {
    std::vector<std::string> arguments;
    Lines work;     // the system log lines of the two files
    Lines movLog;
    // "(none)" stands for a file that is no longer there.
    std::string holdA, holdB;  // what stays in C:\BBS\HOLD
  } cases[] = {
      {{"MOV", "-F*.ZIP"},
       {" 02-12-94 14:05 Op=Copy A.ZIP to D:\\TOSS\\",
        " 02-12-94 14:05 Op=Safe B.ZIP to C:\\BBS\\SAFE\\"},
       {"02-12 14:05 Copy D:\\TOSS\\" + Listing("A.ZIP", "5", "01-01-94", "10:00"),
        "02-12 14:05 Safe C:\\BBS\\SAFE\\" + Listing("B.ZIP", "5", "01-02-94", "10:00")},
       "(none)", "(none)"},
      {{"MOV", "-F*.ZIP", "-K"},
       {" 02-12-94 14:05 Op=Copy A.ZIP to D:\\TOSS\\",
        "02-12-94 14:05 Op=Safe B.ZIP to C:\\BBS\\SAFE\\"},
       {"02-12 14:05 Copy D:\\TOSS\\" + Listing("A.ZIP", "5", "01-01-94", "10:00"),
        "02-12 14:05 Safe to C:\\BBS\\SAFE\\" + Listing("B.ZIP", "5", "01-02-94", "10:00")},
       "new a", "new b"},
  };
  for (const auto& c : cases) {
    test::MovBbs bbs;
    test::MakeDirs(bbs.Host("D/TOSS"));
    bbs.Configure({"TOSS_DIR=D:\\TOSS\\"});
    bbs.Hold("A.ZIP", "new a", "01-01-1994 10:00");
    bbs.Hold("B.ZIP", "new b", "01-02-1994 10:00");
    // Takes the name B.ZIP in the termination directory, which sends the incoming B.ZIP to the
    // safe directory. That one is on C:, like the origination directory, so without -K a rename is
    // enough.
    bbs.WriteFile("D/TOSS/B.ZIP", "old b");
    test::RunResult r = bbs.Run(c.arguments, {"SKAV_DRIVE_D=" + bbs.Host("D")});
    EXPECT_EQ(r.status, 0);
    Lines log = bbs.LogLines();
    // Five heading lines, three about the task, two for the files, a blank, the summary and three
    // closing lines make 15. The files are therefore at index 8 and 9 and the summary at 11.
    ASSERT_EQ(log.size(), 15u);
    EXPECT_EQ(Lines(log.begin() + 8, log.begin() + 10), c.work);
    EXPECT_EQ(log[11], " 2 of 2 file(s) processed...");
    EXPECT_EQ(bbs.LogLines("SMOV.LOG"), c.movLog);
    EXPECT_EQ(bbs.FileLines("BBS/IDX/S-ALARM.MSG"),
              Lines{"On 02-12-94 at 14:05 B.ZIP was placed in the Safe Directory"});
    EXPECT_EQ(bbs.Content("D/TOSS/A.ZIP"), "new a");
    EXPECT_EQ(bbs.Content("D/TOSS/B.ZIP"), "old b");
    EXPECT_EQ(bbs.Content("BBS/SAFE/B.ZIP"), "new b");
    EXPECT_EQ(bbs.Content("BBS/HOLD/A.ZIP"), c.holdA);
    EXPECT_EQ(bbs.Content("BBS/HOLD/B.ZIP"), c.holdB);
  }
}

// A.ZIP is older and tried first. Its failure does not use up the limit of one, so B.ZIP is copied
// in the same run and the summary says 1 of 2.
TEST(MovRun, FailedMoveIsShownLoggedAndNotCounted) {
  test::MovBbs bbs;
  test::MakeDirs(bbs.Host("D/TOSS"));
  bbs.Configure({"TOSS_DIR=D:\\TOSS\\"});
  bbs.Hold("A.ZIP", "a", "01-01-1994 10:00");
  test::MakeReadOnly(bbs.Host("BBS/HOLD/A.ZIP"));  // copied, but the source cannot be deleted
  bbs.Hold("B.ZIP", "b", "01-02-1994 10:00");
  test::RunResult r = bbs.Run({"MOV1", "-F*.ZIP"}, {"SKAV_DRIVE_D=" + bbs.Host("D")});
  EXPECT_EQ(r.status, 0);
  const std::string failure =
      "A.ZIP stays in C:\\BBS\\HOLD\\: Path/File access error (75) deleting C:\\BBS\\HOLD\\A.ZIP";
  Lines log = bbs.LogLines();
  // One more than for two files that succeed, because A.ZIP has both its Copy line and its Fail
  // line.
  ASSERT_EQ(log.size(), 16u);
  EXPECT_EQ(Lines(log.begin() + 8, log.begin() + 13),
            (Lines{" 02-12-94 14:05 Op=Copy A.ZIP to D:\\TOSS\\",
                   " 02-12-94 14:05 Op=Fail " + failure,
                   " 02-12-94 14:05 Op=Copy B.ZIP to D:\\TOSS\\", " ",
                   " 1 of 2 file(s) processed..."}));
  Lines screen = test::ScreenLines(r.screen);
  EXPECT_EQ(screen[7], "Copying file to D:\\TOSS\\A.ZIP");
  // The message has 83 characters: the first row takes 80 and the next one the remaining "ZIP", so
  // joining them without a separator restores it.
  EXPECT_EQ(screen[8] + screen[9], failure);  // wrapped at column 80
  // SMOV.LOG names only what really went: A.ZIP is missing from it although the system log has its
  // Copy line.
  EXPECT_EQ(bbs.LogLines("SMOV.LOG"),
            Lines{"02-12 14:05 Copy D:\\TOSS\\" + Listing("B.ZIP", "1", "01-02-94", "10:00")});
  EXPECT_EQ(bbs.Content("BBS/HOLD/A.ZIP"), "a");
  // The copy already made is taken away again when its source cannot be deleted, so the file does
  // not end up in both directories.
  EXPECT_FALSE(bbs.Exists("D/TOSS/A.ZIP"));
  EXPECT_EQ(bbs.Content("D/TOSS/B.ZIP"), "b");
}

}  // namespace
}  // namespace skav

namespace skav {
namespace {

// The listing holds 500 files: the run says how many stay for the next one.
TEST(MovRun, FilesLeftByTheListingLimitAreCounted) {
  test::MovBbs bbs;
  for (int i = 1; i <= 502; ++i) {
    // Adding 1000 and dropping the first digit pads the number to three digits: 1 gives 1001 and
    // then "001", 502 gives "502".
    std::string ext = std::to_string(1000 + i).substr(1);
    bbs.Hold("0000FFFF." + ext, "mail", "01-01-1994 10:00");
  }
  test::RunResult r = bbs.Run({"MOV"});
  EXPECT_EQ(r.status, 0);
  const std::string left = "2 File(s) left for the next run (500 at most per run)";
  std::vector<std::string> log = bbs.LogLines();
  EXPECT_EQ(test::CountOf(log, " " + left), 1);
  EXPECT_EQ(test::CountOf(test::ScreenLines(r.output), left), 1) << r.output;
  // Of 502 files 500 moved. The test checks how many stay, not which ones, as they all have the
  // same date.
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/HOLD")).size(), 2u);
}

}  // namespace
}  // namespace skav
