// SPDX-License-Identifier: GPL-2.0-or-later
#include "mov_support.h"

namespace skav {
namespace {

using Lines = test::LineList;
using test::Listing;
using test::RunLog;
using test::RunScreen;

// The move pass writes this line both for -FTIC and for the plain filespec -F*.TIC, so one
// constant serves both. The screen shows it as it is, while the log puts a space in front.
const std::string kTrying = "Trying to move all file(s) matching filespec *.TIC";
using test::kHoldToToss;
// Each TIC text names its data file in the File line, and that name must match the file a test
// puts in HOLD. The text is 56 bytes long (15 + 19 + 22), and the tests take that size from the
// string itself.
const std::string kNodeDiff = "Area NODELIST\r\nFile NODELIST.A45\r\nDesc Weekly nodelist\r\n";
// The File line is in lower case although the held file is ARCHIVER.ZIP, so a run has to match the
// two without regard to case. The long Desc gives the message an entry with more text than one
// 70-column line can hold.
const std::string kUtils =
    "Area Utils\r\nFile archiver.zip\r\nDesc A fast archiver for DOS, with self-extracting "
    "archives, long names and a choice of seven compression methods\r\nOrigin 1:2/3\r\n";

// The lines of a text file kept with the tests (LF line ends).
Lines ExpectedFile(const std::string& name) {
  // SKAV_SOURCE_DIR is wrapped in std::string first, so that the + operators join strings rather
  // than add pointers to literals. The path leads to the source tree, not to the scratch tree of
  // the fixture.
  std::string text = test::ReadFile(std::string(SKAV_SOURCE_DIR) + "/tests/e2e/" + name);
  Lines lines = test::ScreenLines(text);
  return lines;
}

// Two complete pairs, four files in all. NODEDIFF comes before UTILS both by name and by date, so
// the order in the expected logs does not tell which of the two decides it.
void TwoPairs(test::MovBbs& bbs) {
  bbs.Hold("NODEDIFF.TIC", kNodeDiff, "02-01-1994 08:00");
  bbs.Hold("NODELIST.A45", "the nodelist", "02-01-1994 07:00");
  bbs.Hold("UTILS.TIC", kUtils, "02-03-1994 09:00");
  bbs.Hold("ARCHIVER.ZIP", "the archiver", "02-02-1994 09:00");
}

// Checks one run through all it leaves behind: the main log, SMOV.LOG, the screen, the message
// written for -P and the files in TOSS. A second run on the same tree then shows what happens to
// an existing message.
TEST(MovTic, TwoTicFilesWithPosting) {
  test::MovBbs bbs;
  TwoPairs(bbs);
  test::RunResult r = bbs.Run({"MOV", "-FTIC", "-P"});
  EXPECT_EQ(r.status, 0);
  const std::string toss = "C:\\BBS\\TOSS\\";
  // RunLog adds five lines before the work and three after it, so only the lines of the pass
  // itself are given here. Each TIC file is followed at once by its data file, and both count
  // towards the total: two pairs make 4 of 4.
  EXPECT_EQ(bbs.LogLines(),
            RunLog("MOV -FTIC -P", {" " + kTrying, " " + kHoldToToss, " ",
                                    " 02-12-94 14:05 Op=Move NODEDIFF.TIC to " + toss,
                                    " 02-12-94 14:05 Op=Move NODELIST.A45 to " + toss,
                                    " 02-12-94 14:05 Op=Move UTILS.TIC to " + toss,
                                    " 02-12-94 14:05 Op=Move ARCHIVER.ZIP to " + toss, " ",
                                    " 4 of 4 TIC file(s) processed..."}));
  const std::string move = "02-12 14:05 Move " + toss;
  // Listing right-aligns the size in 14 columns and expects it already grouped. std::to_string
  // groups nothing, so this holds only while the texts stay below 1000 bytes; 56 becomes twelve
  // spaces and two digits.
  const std::string nodeDiffSize = std::to_string(kNodeDiff.size());
  const std::string utilsSize = std::to_string(kUtils.size());
  // A TIC file gets a full listing line with size and date. Its data file gets only the name and
  // the TIC file it belongs to.
  EXPECT_EQ(bbs.LogLines("SMOV.LOG"),
            (Lines{move + Listing("NODEDIFF.TIC", nodeDiffSize, "02-01-94", "08:00"),
                   move + "NODELIST.A45   Match File for NODEDIFF.TIC",
                   move + Listing("UTILS.TIC", utilsSize, "02-03-94", "09:00"),
                   move + "ARCHIVER.ZIP   Match File for UTILS.TIC"}));
  EXPECT_EQ(test::ScreenLines(r.screen),
            RunScreen({"", kTrying, kHoldToToss, "", "Moving file to " + toss + "NODEDIFF.TIC",
                       "Moving file to " + toss + "NODELIST.A45",
                       "Moving file to " + toss + "UTILS.TIC",
                       "Moving file to " + toss + "ARCHIVER.ZIP", "",
                       " 4 of 4 TIC file(s) processed..."}));
  Lines message = bbs.FileLines("BBS/IDX/STIC.MSG");
  Lines expected = ExpectedFile("mov_two_entries.msg");
  // The sizes must agree before the loop, because it indexes both lists. Comparing line by line
  // names the line that differs instead of printing two whole messages.
  ASSERT_EQ(message.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(message[i], expected[i]) << "line " << i + 1;
  for (const char* name : {"NODEDIFF.TIC", "NODELIST.A45", "UTILS.TIC", "ARCHIVER.ZIP"})
    EXPECT_TRUE(bbs.Exists(std::string("BBS/TOSS/") + name)) << name;

  // A later run with a usable TIC file replaces the whole message.
  bbs.Hold("A.TIC", "File A.ZIP\r\n", "02-05-1994 10:00");
  bbs.Hold("A.ZIP", "a", "02-05-1994 10:00");
  bbs.Run({"MOV", "-FTIC", "-P"});
  // The first three lines do not depend on the entries, so they are taken from the earlier
  // expectation. A.TIC has neither Area nor Desc: the Area label stays empty and no Desc line
  // appears. The total is 1 because it counts data files, where the log counts both files of a
  // pair.
  EXPECT_EQ(bbs.FileLines("BBS/IDX/STIC.MSG"),
            (Lines{expected[0], expected[1], expected[2],
                   "File: A.ZIP" + std::string(31, ' ') + "Area: ", std::string(70, '.'),
                   "Total number of files 1 ", " "}));
}

// The 1 in MOV1 limits TIC files, not files moved. The first pair therefore goes whole, giving 2
// of 4, and the second stays whole in HOLD.
TEST(MovTic, LimitCountsTicFiles) {
  test::MovBbs bbs;
  TwoPairs(bbs);
  test::RunResult r = bbs.Run({"MOV1", "-FTIC"});
  EXPECT_EQ(r.status, 0);
  Lines log = bbs.LogLines();
  // Guards the unsigned subtraction below, which would wrap round on a shorter log.
  ASSERT_GE(log.size(), 4u);
  // The log ends with a blank line, the down line and the dashes, so the count is the fourth line
  // from the end.
  EXPECT_EQ(log[log.size() - 4], " 2 of 4 TIC file(s) processed...");
  EXPECT_TRUE(bbs.Exists("BBS/TOSS/NODELIST.A45"));
  EXPECT_TRUE(bbs.Exists("BBS/HOLD/UTILS.TIC"));
  EXPECT_TRUE(bbs.Exists("BBS/HOLD/ARCHIVER.ZIP"));
  EXPECT_FALSE(bbs.Exists("BBS/IDX/STIC.MSG"));  // no -P
}

TEST(MovTic, DataFileNotArrivedYet) {
  test::MovBbs bbs;
  bbs.Hold("NODEDIFF.TIC", kNodeDiff, "02-01-1994 08:00");
  // An older message is put in place to show that a run with -P leaves it alone when no TIC file
  // could be used. An empty tree could not show that.
  bbs.WriteFile("BBS/IDX/STIC.MSG", "the message of an earlier run\r\n");
  test::RunResult r = bbs.Run({"MOV", "-FTIC", "-P"});
  EXPECT_EQ(r.status, 0);
  const std::string waits = "NODEDIFF.TIC stays in C:\\BBS\\HOLD\\: NODELIST.A45 has not arrived; "
                            "waiting since 02-01-94 08:00";
  // A TIC file without its data file still counts for two, hence 0 of 2. The date after "waiting
  // since" is that of the TIC file, not that of the run.
  EXPECT_EQ(bbs.LogLines(),
            RunLog("MOV -FTIC -P", {" " + kTrying, " " + kHoldToToss, " ",
                                    " 02-12-94 14:05 Op=Skip " + waits, " ",
                                    " 0 of 2 TIC file(s) processed..."}));
  // The screen says the same as the log in a shorter form, without the directory, so the two texts
  // are spelled out separately.
  EXPECT_EQ(test::ScreenLines(r.screen),
            RunScreen({"", kTrying, kHoldToToss, "",
                       "NODEDIFF.TIC waits since 02-01-94 08:00: NODELIST.A45 has not arrived", "",
                       " 0 of 2 TIC file(s) processed..."}));
  EXPECT_EQ(bbs.LogLines("SMOV.LOG"), Lines{});
  EXPECT_TRUE(bbs.Exists("BBS/HOLD/NODEDIFF.TIC"));
  EXPECT_EQ(bbs.Content("BBS/IDX/STIC.MSG"), "the message of an earlier run\r\n");

  // Once it has arrived, a later run moves the pair.
  bbs.Hold("NODELIST.A45", "the nodelist", "02-01-1994 07:00");
  bbs.Run({"MOV", "-FTIC"});
  EXPECT_TRUE(bbs.Exists("BBS/TOSS/NODEDIFF.TIC"));
  EXPECT_TRUE(bbs.Exists("BBS/TOSS/NODELIST.A45"));
}

// With a filespec instead of the bare word TIC, the TIC file is moved like any other: its File
// line is not followed, the data file stays in HOLD, and -P writes no message.
TEST(MovTic, TicFilesAsPlainFiles) {
  test::MovBbs bbs;
  bbs.Hold("NODEDIFF.TIC", kNodeDiff, "02-01-1994 08:00");
  bbs.Hold("NODELIST.A45", "the nodelist", "02-01-1994 07:00");
  test::RunResult r = bbs.Run({"MOV", "-F*.TIC", "-P"});
  EXPECT_EQ(r.status, 0);
  Lines log = bbs.LogLines();
  // Five opening lines, six of work and three closing ones. The work thus starts at index 5, its
  // first move is at index 8 and the count at index 10.
  ASSERT_EQ(log.size(), 14u);
  EXPECT_EQ(log[5], " " + kTrying);
  EXPECT_EQ(log[8], " 02-12-94 14:05 Op=Move NODEDIFF.TIC to C:\\BBS\\TOSS\\");
  EXPECT_EQ(log[10], " 1 of 1 file(s) processed...");
  EXPECT_TRUE(bbs.Exists("BBS/TOSS/NODEDIFF.TIC"));
  EXPECT_TRUE(bbs.Exists("BBS/HOLD/NODELIST.A45"));
  EXPECT_FALSE(bbs.Exists("BBS/IDX/STIC.MSG"));
}

// A FILE line names a file of HOLD_DIR and nothing else: whatever it says, nothing outside
// HOLD_DIR (nor below it) is opened, moved or copied.
TEST(MovTic, TicFileCannotNameAPath) {
  test::MovBbs bbs;
  // These files are real targets for the names below. Seen from BBS/HOLD, ..\..\SKAV.CFG is this
  // file at the root and ..\SKAV.CFG is the fixture's own configuration, so a name followed by
  // mistake would move something the checks at the end would miss.
  bbs.WriteFile("SKAV.CFG", "at the root");
  bbs.WriteFile("X.ZIP", "outside");
  test::MakeDirs(bbs.Host("BBS/HOLD/SUB"));
  bbs.WriteFile("BBS/HOLD/SUB/X.ZIP", "below");
  // Read before the run, so that the configuration can be compared with itself afterwards.
  const std::string config = bbs.Content("BBS/SKAV.CFG");
  const Lines names = {"..\\..\\SKAV.CFG", "..\\SKAV.CFG", "C:\\X.ZIP", "/etc/passwd",
                       "SUB\\X.ZIP", "c:x.zip"};
  // The log shows the refused names in upper case, with separators and drive letters kept. The
  // entries must stay in step with the list above, since the loop uses one index for both.
  const Lines shown = {"..\\..\\SKAV.CFG", "..\\SKAV.CFG", "C:\\X.ZIP", "/ETC/PASSWD",
                       "SUB\\X.ZIP", "C:X.ZIP"};
  Lines work = {" " + kTrying, " " + kHoldToToss, " "};
  for (size_t i = 0; i < names.size(); ++i) {
    std::string tic = "T" + std::to_string(i + 1) + ".TIC";
    // The number is used for both the TIC name and the day, so T3.TIC is dated 02-03. The "02-0"
    // prefix allows nine names at most.
    bbs.Hold(tic, "Area EVIL\r\nFile " + names[i] + "\r\nDesc gotcha\r\n",
             "02-0" + std::to_string(i + 1) + "-1994 08:00");
    work.push_back(" 02-12-94 14:05 Op=Skip " + tic + " stays in C:\\BBS\\HOLD\\: FILE \"" +
                   shown[i] + "\" is no DOS file name; waiting since 02-0" +
                   std::to_string(i + 1) + "-94 08:00");
  }
  // Six TIC files count for two each, even though no data file was accepted.
  work.insert(work.end(), {" ", " 0 of 12 TIC file(s) processed..."});
  test::RunResult r = bbs.Run({"MOV", "-FTIC", "-P"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(bbs.LogLines(), RunLog("MOV -FTIC -P", work));
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/TOSS")), Lines{});
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/SAFE")), Lines{});
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/HOLD")),
            (Lines{"SUB", "T1.TIC", "T2.TIC", "T3.TIC", "T4.TIC", "T5.TIC", "T6.TIC"}));
  EXPECT_EQ(bbs.Content("SKAV.CFG"), "at the root");
  EXPECT_EQ(bbs.Content("X.ZIP"), "outside");
  EXPECT_EQ(bbs.Content("BBS/HOLD/SUB/X.ZIP"), "below");
  EXPECT_EQ(bbs.Content("BBS/SKAV.CFG"), config);
  EXPECT_FALSE(bbs.Exists("BBS/IDX/STIC.MSG"));
  // Nothing was diverted; the alarms say only that the TIC files have waited over 48 hours.
  for (const std::string& line : bbs.FileLines("BBS/IDX/S-ALARM.MSG"))
    EXPECT_NE(line.find(" has waited "), std::string::npos) << line;
}


// TIC files as public tickers wrote them, with data files made to match (tests/mov/fixtures).
std::string Fixture(const std::string& name) {
  return test::ReadFile(std::string(SKAV_SOURCE_DIR) + "/tests/mov/fixtures/" + name);
}

const std::string kToss = "C:\\BBS\\TOSS\\";
const std::string kHoldDir = "C:\\BBS\\HOLD\\";
// The long-named data file is known by its DOS alias; its move names the host name too.
const std::string kWeeklyNote = " (host name: fsxnet_weekly_nodelist.zip)";

// ALLFIX writes "CRC" in capitals, htick and Mystic "Crc"; Mystic names a long file by Lfile.
void TickersPairs(test::MovBbs& bbs, const std::string& fnews, const std::string& infopack,
                  const std::string& nodelist) {
  // The TIC files are always the fixtures and only the data files come from the caller, so a test
  // can offer contents that do not fit the size or CRC a TIC file states.
  bbs.Hold("ALLFIX.TIC", Fixture("ALLFIX.TIC"), "02-01-1994 08:00");
  bbs.Hold("FNEWSS10.ZIP", fnews, "02-01-1994 07:00");
  bbs.Hold("FSXINFO.TIC", Fixture("FSXINFO.TIC"), "02-02-1994 08:00");
  bbs.Hold("fsxinfo.zip", infopack, "02-02-1994 07:00");
  bbs.Hold("FSXNODE.TIC", Fixture("FSXNODE.TIC"), "02-03-1994 08:00");
  bbs.Hold("fsxnet_weekly_nodelist.zip", nodelist, "02-03-1994 07:00");
}

TEST(MovTic, TickersFilesMovedWhenSizeAndCrcMatch) {
  test::MovBbs bbs;
  TickersPairs(bbs, Fixture("FNEWSS10.ZIP"), Fixture("fsxinfo.zip"),
               Fixture("fsxnet_weekly_nodelist.zip"));
  test::RunResult r = bbs.Run({"MOV", "-FTIC", "-P"});
  EXPECT_EQ(r.status, 0);
  // fsxinfo.zip fits the DOS 8.3 form and is only shown in upper case. The long name appears as
  // its alias, and its line alone carries the note with the host name.
  EXPECT_EQ(bbs.LogLines(),
            RunLog("MOV -FTIC -P",
                   {" " + kTrying, " " + test::kHoldToToss, " ",
                    " 02-12-94 14:05 Op=Move ALLFIX.TIC to " + kToss,
                    " 02-12-94 14:05 Op=Move FNEWSS10.ZIP to " + kToss,
                    " 02-12-94 14:05 Op=Move FSXINFO.TIC to " + kToss,
                    " 02-12-94 14:05 Op=Move FSXINFO.ZIP to " + kToss,
                    " 02-12-94 14:05 Op=Move FSXNODE.TIC to " + kToss,
                    " 02-12-94 14:05 Op=Move FSXN~476.ZIP to " + kToss + kWeeklyNote, " ",
                    " 6 of 6 TIC file(s) processed..."}));
  Lines movLog = bbs.LogLines("SMOV.LOG");
  ASSERT_EQ(movLog.size(), 6u);
  // Data files stand at the odd indexes, each after its TIC file. The name is padded to 12 columns
  // and followed by three spaces, so the 11 letters of FSXINFO.ZIP leave four.
  EXPECT_EQ(movLog[3], "02-12 14:05 Move " + kToss + "FSXINFO.ZIP    Match File for FSXINFO.TIC");
  EXPECT_EQ(movLog[5], "02-12 14:05 Move " + kToss + "FSXN~476.ZIP   Match File for FSXNODE.TIC");
  // The host's own names arrive in TOSS.
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/TOSS")),
            (Lines{"ALLFIX.TIC", "FNEWSS10.ZIP", "FSXINFO.TIC", "FSXNODE.TIC", "fsxinfo.zip",
                   "fsxnet_weekly_nodelist.zip"}));
  EXPECT_EQ(bbs.Content("BBS/TOSS/FNEWSS10.ZIP"), Fixture("FNEWSS10.ZIP"));

  // The infopack's LDesc art (code page 437) is its description, ten lines of its eighteen.
  Lines art = {
      "            \xDC\xDC\xDC              \xDC\xDC\xDC",
      "        \xB1\xB0\xB0\xDF\xB0\xB0\xB1 \xDC\xDC\xB0\xDF\xDF\xB0\xDB\xDB \xB1\xB0\xB0 "
      "\xB0\xB0\xB1",
      "    \xB2   \xB0\xB0\xDB \xDB\xB0\xB0\xDC\xDB\xB0\xB1\xDC\xDC\xDC\xDC\xDC\xDC\xB0\xB0\xDB "
      "\xDB\xB0\xB0 NET \xB1",
      " \xDB\xDF\xDF\xDF\xDF  \xB0\xB0\xDB \xDF\xDF\xDF \xDC\xDC\xDC  \xB0\xDB\xB0 "
      "\xDF\xDF\xDF\xB2\xDF\xDF\xDF  \xDF\xDF\xDF\xDF\xDB",
      " \xDB  \xB0\xB0  \xB0\xDB\xDB\xDF\xDF   \xB0\xB0\xB1  \xB1\xB0\xB0 "
      "\xB0\xDB\xDB\xDF\xDB\xB0\xB1  \xB0\xB0\xB0 \xDB",
      " \xB2 \xB0\xB0\xB0\xB0 \xB1\xB0\xB0     \xB0\xDB\xB0\xB0 \xB0\xB0\xB1 \xB1\xB0\xB0 "
      "\xB0\xDB\xB0 \xB0\xB0\xB0  \xDB",
      " \xB1 \xB0\xB0\xB0\xB0 \xB0\xDF\xDF     \xB1\xB0\xB0\xDC\xDC\xDF\xDF  \xB0\xDF\xDF "
      "\xB1\xB0\xDB  \xB0   \xDB",
      " \xB0 \xB0\xB0           \xDF\xDF\xDF           \xDF\xDF      \xDB",
      " \xB0 \xB0  FSXNET.TXT  -- INFO & APP       \xDB",
      " \xB1 \xB0  FSXNET.XXX  -- NODELIST         \xB2",
  };
  // The Area label starts after 56 characters: 18 + 38 for FNEWSS10.ZIP and 17 + 39 for
  // FSXINFO.ZIP.
  Lines expected = {"File: FNEWSS10.ZIP" + std::string(38, ' ') + "Area: FIDONEWS",
                    "Desc: THE FIDONEWS: VOL#28, ISSUE#10 FOR MAR. 07, 2011",
                    std::string(70, '.'),
                    "File: FSXINFO.ZIP" + std::string(39, ' ') + "Area: FSX_INFO"};
  // Only the first line of a description carries the label; the others are indented by six spaces,
  // the width of "Desc: ".
  for (size_t i = 0; i < art.size(); ++i) expected.push_back((i ? "      " : "Desc: ") + art[i]);
  expected.insert(
      expected.end(),
      {std::string(70, '.'), "File: FSXN~476.ZIP" + std::string(38, ' ') + "Area: FSX_NODE",
       "Desc: THE FSXNET NODELIST OF THIS WEEK, WITH EVERY SYSTEM OF THE ZONE,", "      IN THE",
       "      FORMAT THAT MAILERS READ.", std::string(70, '.'), "Total number of files 3 ", " "});
  Lines message = bbs.FileLines("BBS/IDX/STIC.MSG");
  ASSERT_EQ(message.size(), expected.size() + 3);
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(message[i + 3], expected[i]) << "line " << i + 4;
}

// A damaged or half-received data file is not passed on: the pair waits in HOLD_DIR, one line
// each run says why, and the right file arriving the next day lets it go on.
TEST(MovTic, DamagedDataFilesWaitForTheRightOnes) {
  test::MovBbs bbs;
  std::string damaged = Fixture("FNEWSS10.ZIP");
  // Flipping one bit keeps the length unchanged, so the size check passes and only the CRC can
  // reveal the damage. The fixture must be longer than 100 bytes for this.
  damaged[100] = static_cast<char>(damaged[100] ^ 1);
  // The other two fail on size: "hello" has 5 bytes where 12 are expected, and the nodelist's 14
  // bytes grow to 19 with "extra".
  TickersPairs(bbs, damaged, "hello", Fixture("fsxnet_weekly_nodelist.zip") + "extra");
  const std::string stays = " 02-12-94 14:05 Op=Skip ";
  const Lines firstWork = {
      " " + kTrying, " " + test::kHoldToToss, " ",
      stays + "ALLFIX.TIC stays in " + kHoldDir +
          ": FNEWSS10.ZIP has CRC-32 186D6D68, expected 5D71E9D0; waiting since 02-01-94 08:00",
      stays + "FSXINFO.TIC stays in " + kHoldDir +
          ": FSXINFO.ZIP has size 5, expected 12; waiting since 02-02-94 08:00",
      stays + "FSXNODE.TIC stays in " + kHoldDir +
          ": FSXN~476.ZIP has size 19, expected 14; waiting since 02-03-94 08:00",
      " ", " 0 of 6 TIC file(s) processed..."};
  for (int run = 0; run < 2; ++run) {  // said again by each run, once
    SCOPED_TRACE(run);
    EXPECT_EQ(bbs.Run({"MOV", "-FTIC", "-P"}).status, 0);
    Lines log = bbs.LogLines();
    Lines once = RunLog("MOV -FTIC -P", firstWork);
    // The log grows with each run. One run writes 16 lines here, so there are 16 after the first
    // and 32 after the second, and only the last 16 are compared.
    ASSERT_EQ(log.size(), once.size() * (run + 1));
    EXPECT_EQ(Lines(log.end() - static_cast<long>(once.size()), log.end()), once);
  }
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/TOSS")), Lines{});
  EXPECT_FALSE(bbs.Exists("BBS/IDX/STIC.MSG"));
  EXPECT_EQ(bbs.LogLines("SMOV.LOG"), Lines{});

  // The next day the right files have arrived.
  bbs.clock = "02-13-1994 09:00:00";
  // Writing under the same names replaces the bad data files. The TIC files are not touched and
  // are still waiting from the earlier runs.
  bbs.Hold("FNEWSS10.ZIP", Fixture("FNEWSS10.ZIP"), "02-13-1994 07:00");
  bbs.Hold("fsxinfo.zip", Fixture("fsxinfo.zip"), "02-13-1994 07:00");
  bbs.Hold("fsxnet_weekly_nodelist.zip", Fixture("fsxnet_weekly_nodelist.zip"),
           "02-13-1994 07:00");
  size_t before = bbs.LogLines().size();
  EXPECT_EQ(bbs.Run({"MOV", "-FTIC"}).status, 0);
  Lines log = bbs.LogLines();
  const std::string moved = " 02-13-94 09:00 Op=Move ";
  // The new run adds 5 opening lines, 11 of work and 3 closing ones. RunLog cannot build them, as
  // its date and time are fixed at 02-12-1994 14:05, so the slice below skips the frame and
  // compares the work alone.
  ASSERT_EQ(log.size(), before + 19);
  EXPECT_EQ(Lines(log.begin() + static_cast<long>(before) + 5, log.end() - 3),
            (Lines{" " + kTrying, " " + test::kHoldToToss, " ", moved + "ALLFIX.TIC to " + kToss,
                   moved + "FNEWSS10.ZIP to " + kToss, moved + "FSXINFO.TIC to " + kToss,
                   moved + "FSXINFO.ZIP to " + kToss, moved + "FSXNODE.TIC to " + kToss,
                   moved + "FSXN~476.ZIP to " + kToss + kWeeklyNote, " ",
                   " 6 of 6 TIC file(s) processed..."}));
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/HOLD")), Lines{});
  EXPECT_EQ(bbs.Content("BBS/TOSS/fsxnet_weekly_nodelist.zip"),
            Fixture("fsxnet_weekly_nodelist.zip"));
}

// Copied rather than renamed (-K), a long-named data file arrives under its own host name too,
// and the original stays in HOLD_DIR.
TEST(MovTic, LongNamedDataFileCopied) {
  test::MovBbs bbs;
  bbs.Hold("FSXNODE.TIC", Fixture("FSXNODE.TIC"), "02-03-1994 08:00");
  bbs.Hold("fsxnet_weekly_nodelist.zip", Fixture("fsxnet_weekly_nodelist.zip"),
           "02-03-1994 07:00");
  EXPECT_EQ(bbs.Run({"MOV", "-FTIC", "-K"}).status, 0);
  Lines log = bbs.LogLines();
  // Five opening lines, seven of work and three closing ones. The two copies follow the three
  // heading lines of the pass, at indexes 8 and 9.
  ASSERT_EQ(log.size(), 15u);
  EXPECT_EQ(Lines(log.begin() + 8, log.begin() + 10),
            (Lines{" 02-12-94 14:05 Op=Copy FSXNODE.TIC to " + kToss,
                   " 02-12-94 14:05 Op=Copy FSXN~476.ZIP to " + kToss + kWeeklyNote}));
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/TOSS")),
            (Lines{"FSXNODE.TIC", "fsxnet_weekly_nodelist.zip"}));
  EXPECT_EQ(bbs.Content("BBS/TOSS/fsxnet_weekly_nodelist.zip"), "nodelist 1349\n");
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/HOLD")),
            (Lines{"FSXNODE.TIC", "fsxnet_weekly_nodelist.zip"}));
}

// Escape sequences and bells from the network never reach the callers' screens.
TEST(MovTic, ControlCharactersShownAsQuestionMarks) {
  test::MovBbs bbs;
  // "\x7F" and "END" are separate literals because a hex escape takes in every hex digit that
  // follows, and the E would become part of it.
  bbs.Hold("EVIL.TIC",
           "Area NET\x1B]0;OWNED\x07\r\nFile EVIL.ZIP\r\nDesc \x1B[2J\x1B[5mCLEAR\x07 \xB0\xDB "
           "\x7F" "END\r\n",
           "02-01-1994 08:00");
  bbs.Hold("EVIL.ZIP", "evil", "02-01-1994 07:00");
  EXPECT_EQ(bbs.Run({"MOV", "-FTIC", "-P"}).status, 0);
  Lines message = bbs.FileLines("BBS/IDX/STIC.MSG");
  // Three head lines, the File and Desc lines, the dots, the total and the closing blank.
  ASSERT_EQ(message.size(), 8u);
  EXPECT_EQ(message[3], "File: EVIL.ZIP" + std::string(42, ' ') +
                            "Area: NET?]0;OWNED?");
  // Each escape, bell and delete character becomes one question mark, so the length is unchanged.
  // The bytes B0 and DB pass through, since code page 437 art depends on them.
  EXPECT_EQ(message[4], "Desc: ?[2J?[5MCLEAR? \xB0\xDB ?END");
}

}  // namespace
}  // namespace skav
