#include "mov_support.h"

namespace skav {
namespace {

using Lines = test::LineList;
using test::Listing;
using test::RunLog;
using test::RunScreen;

const std::string kTrying = "Trying to move all file(s) matching filespec *.TIC";
using test::kHoldToToss;
const std::string kNodeDiff = "Area NODELIST\r\nFile NODELIST.A45\r\nDesc Weekly nodelist\r\n";
const std::string kUtils =
    "Area Utils\r\nFile archiver.zip\r\nDesc A fast archiver for DOS, with self-extracting "
    "archives, long names and a choice of seven compression methods\r\nOrigin 1:2/3\r\n";

// The lines of a text file kept with the tests (LF line ends).
Lines ExpectedFile(const std::string& name) {
  std::string text = test::ReadFile(std::string(SKAV_SOURCE_DIR) + "/tests/e2e/" + name);
  Lines lines = test::ScreenLines(text);
  return lines;
}

void TwoPairs(test::MovBbs& bbs) {
  bbs.Hold("NODEDIFF.TIC", kNodeDiff, "02-01-1994 08:00");
  bbs.Hold("NODELIST.A45", "the nodelist", "02-01-1994 07:00");
  bbs.Hold("UTILS.TIC", kUtils, "02-03-1994 09:00");
  bbs.Hold("ARCHIVER.ZIP", "the archiver", "02-02-1994 09:00");
}

TEST(MovTic, TwoTicFilesWithPosting) {
  test::MovBbs bbs;
  TwoPairs(bbs);
  test::RunResult r = bbs.Run({"MOV", "-FTIC", "-P"});
  EXPECT_EQ(r.status, 0);
  const std::string toss = "C:\\BBS\\TOSS\\";
  EXPECT_EQ(bbs.LogLines(),
            RunLog("MOV -FTIC -P", {" " + kTrying, " " + kHoldToToss, " ",
                                    " 02-12-94 14:05 Op=Move NODEDIFF.TIC to " + toss,
                                    " 02-12-94 14:05 Op=Move NODELIST.A45 to " + toss,
                                    " 02-12-94 14:05 Op=Move UTILS.TIC to " + toss,
                                    " 02-12-94 14:05 Op=Move ARCHIVER.ZIP to " + toss, " ",
                                    " 4 of 4 TIC file(s) processed..."}));
  const std::string move = "02-12 14:05 Move " + toss;
  const std::string nodeDiffSize = std::to_string(kNodeDiff.size());
  const std::string utilsSize = std::to_string(kUtils.size());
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
  ASSERT_EQ(message.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(message[i], expected[i]) << "line " << i + 1;
  for (const char* name : {"NODEDIFF.TIC", "NODELIST.A45", "UTILS.TIC", "ARCHIVER.ZIP"})
    EXPECT_TRUE(bbs.Exists(std::string("BBS/TOSS/") + name)) << name;

  // A later run with a usable TIC file replaces the whole message.
  bbs.Hold("A.TIC", "File A.ZIP\r\n", "02-05-1994 10:00");
  bbs.Hold("A.ZIP", "a", "02-05-1994 10:00");
  bbs.Run({"MOV", "-FTIC", "-P"});
  EXPECT_EQ(bbs.FileLines("BBS/IDX/STIC.MSG"),
            (Lines{expected[0], expected[1], expected[2],
                   "File: A.ZIP" + std::string(31, ' ') + "Area: ", std::string(70, '.'),
                   "Total number of files 1 ", " "}));
}

TEST(MovTic, LimitCountsTicFiles) {
  test::MovBbs bbs;
  TwoPairs(bbs);
  test::RunResult r = bbs.Run({"MOV1", "-FTIC"});
  EXPECT_EQ(r.status, 0);
  Lines log = bbs.LogLines();
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[log.size() - 4], " 2 of 4 TIC file(s) processed...");
  EXPECT_TRUE(bbs.Exists("BBS/TOSS/NODELIST.A45"));
  EXPECT_TRUE(bbs.Exists("BBS/HOLD/UTILS.TIC"));
  EXPECT_TRUE(bbs.Exists("BBS/HOLD/ARCHIVER.ZIP"));
  EXPECT_FALSE(bbs.Exists("BBS/IDX/STIC.MSG"));  // no -P
}

TEST(MovTic, DataFileNotArrivedYet) {
  test::MovBbs bbs;
  bbs.Hold("NODEDIFF.TIC", kNodeDiff, "02-01-1994 08:00");
  bbs.WriteFile("BBS/IDX/STIC.MSG", "the message of an earlier run\r\n");
  test::RunResult r = bbs.Run({"MOV", "-FTIC", "-P"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(bbs.LogLines(), RunLog("MOV -FTIC -P", {" " + kTrying, " " + kHoldToToss, " ", " ",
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

TEST(MovTic, TicFilesAsPlainFiles) {
  test::MovBbs bbs;
  bbs.Hold("NODEDIFF.TIC", kNodeDiff, "02-01-1994 08:00");
  bbs.Hold("NODELIST.A45", "the nodelist", "02-01-1994 07:00");
  test::RunResult r = bbs.Run({"MOV", "-F*.TIC", "-P"});
  EXPECT_EQ(r.status, 0);
  Lines log = bbs.LogLines();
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
  bbs.WriteFile("SKAV.CFG", "at the root");
  bbs.WriteFile("X.ZIP", "outside");
  test::MakeDirs(bbs.Host("BBS/HOLD/SUB"));
  bbs.WriteFile("BBS/HOLD/SUB/X.ZIP", "below");
  const std::string config = bbs.Content("BBS/SKAV.CFG");
  const Lines names = {"..\\..\\SKAV.CFG", "..\\SKAV.CFG", "C:\\X.ZIP", "/etc/passwd",
                       "SUB\\X.ZIP", "c:x.zip"};
  const Lines shown = {"..\\..\\SKAV.CFG", "..\\SKAV.CFG", "C:\\X.ZIP", "/ETC/PASSWD",
                       "SUB\\X.ZIP", "C:X.ZIP"};
  Lines work = {" " + kTrying, " " + kHoldToToss, " "};
  for (size_t i = 0; i < names.size(); ++i) {
    std::string tic = "T" + std::to_string(i + 1) + ".TIC";
    bbs.Hold(tic, "Area EVIL\r\nFile " + names[i] + "\r\nDesc gotcha\r\n",
             "02-0" + std::to_string(i + 1) + "-1994 08:00");
    work.push_back(" 02-12-94 14:05 Op=Skip " + tic + " stays in C:\\BBS\\HOLD\\: FILE \"" +
                   shown[i] + "\" is no DOS file name");
  }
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
  EXPECT_FALSE(bbs.Exists("BBS/IDX/S-ALARM.MSG"));
}

}  // namespace
}  // namespace skav
