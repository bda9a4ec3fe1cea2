#include "support/bbs.h"

namespace skav {
namespace {

using test::ScreenLines;

const std::string kRule = std::string(78, '-') + " ";

std::vector<std::string> Dump(std::vector<std::string> rows) {
  rows.insert(rows.begin(), {"SKAV  v1.99h beta                         02-12-94",
                             "══════════════════════════════════════════════════"});
  rows.resize(25);
  return rows;
}

TEST(RunFrame, DupWithTheConfigurationOfTheCurrentDirectory) {
  test::Bbs bbs;
  test::RunResult r = bbs.Run({"dup5", "-k"}, {"DIRCMD=/o/p"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(bbs.LogLines(), (std::vector<std::string>{
                                "SKAV was fired up on Saturday 02-12-1994 at 21:05:09",
                                " ",
                                " Using configuration file SKAV.CFG",
                                " Command line = SKAV DUP5 -K",
                                " ",
                                " Deleting C:\\BBS\\IDX\\SKAV.IDX entries over 5 days old.",
                                " Duplicate checking C:\\BBS\\IN\\*.*",
                                " Using C:\\BBS\\IDX\\SKAV.IDX",
                                " ",
                                " ",
                                "  0            File(s) New",
                                "  0            File(s) Duplicated",
                                "  0            File(s) Changed",
                                "  0            File(s) Overwrites Stopped !",
                                " ",
                                "SKAV down at 21:05:09",
                                kRule,
                            }));
  EXPECT_EQ(ScreenLines(r.screen),
            Dump({"Today is Saturday 02-12-1994 the Julian Date is 043", "",
                  "Deleting C:\\BBS\\IDX\\SKAV.IDX entries over 5 days old.", "",
                  "Duplicate checking C:\\BBS\\IN\\*.*", "Using C:\\BBS\\IDX\\SKAV.IDX", "", "",
                  " 0            File(s) New", " 0            File(s) Duplicated",
                  " 0            File(s) Changed", " 0            File(s) Overwrites Stopped !",
                  "", "Processing C:\\BBS\\IDX\\SKAV.IDX", "", "SKAV down at 21:05...", ""}));
  EXPECT_FALSE(bbs.Exists("BBS/SEM/SKAV.BSY"));
  EXPECT_FALSE(bbs.Exists("BBS/IDX/ASKAVDIR.TMP"));
}

TEST(RunFrame, MovWithTheConfigurationOfTheEnvironment) {
  test::Bbs bbs;
  bbs.clock = "01-01-2000 08:00:00";
  test::MakeDirs(bbs.Host("WORK"));
  bbs.runDir = "WORK";
  bbs.WriteFile("BBS/IDX/ASKAVDIR.TMP", "a listing left behind\r\n");
  test::RunResult r = bbs.Run({"  mov  -fTIC "}, {"SKAV=C:\\BBS"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(bbs.LogLines(), (std::vector<std::string>{
                                "SKAV was fired up on Saturday 01-01-2000 at 08:00:00",
                                " ",
                                " Using configuration file C:\\BBS\\SKAV.CFG",
                                " Command line = SKAV MOV  -FTIC ",
                                " ",
                                " Trying to move all file(s) matching filespec *.TIC",
                                " From: C:\\BBS\\HOLD\\  To: C:\\BBS\\TOSS\\",
                                " ",
                                " No matching file(s) found...",
                                " ",
                                "SKAV down at 08:00:00",
                                kRule,
                            }));
  EXPECT_EQ(ScreenLines(r.screen),
            Dump({"Today is Saturday 01-01-2000 the Julian Date is 001", "",
                  "Trying to move all file(s) matching filespec *.TIC",
                  "From: C:\\BBS\\HOLD\\  To: C:\\BBS\\TOSS\\", "",
                  "No matching file(s) found...", "", "SKAV down at 08:00...", ""}));
  EXPECT_FALSE(bbs.Exists("BBS/IDX/ASKAVDIR.TMP"));
  EXPECT_FALSE(bbs.Exists("BBS/SEM/SKAV.BSY"));
}

TEST(RunFrame, RunsAppendToTheSystemLog) {
  test::Bbs bbs;
  bbs.Run({"DUP"});
  bbs.clock = "12-31-1999 23:59:59";
  bbs.Run({"MOV7"});
  std::vector<std::string> log = bbs.LogLines();
  ASSERT_EQ(log.size(), test::kEmptyDupLogLines + 12);  // and a MOV pass that found nothing
  EXPECT_EQ(log[0], "SKAV was fired up on Saturday 02-12-1994 at 21:05:09");
  EXPECT_EQ(log[17], "SKAV was fired up on Friday 12-31-1999 at 23:59:59");
  EXPECT_EQ(log[20], " Command line = SKAV MOV7");
  EXPECT_EQ(log[28], kRule);
}

TEST(RunFrame, FailedShutdownStepIsShownAndTheRestStillRuns) {
  test::Bbs bbs;
  std::vector<std::string> config = test::Bbs::DefaultConfig();
  config.push_back("REC_ALL");
  bbs.WriteConfig(config);
  test::MakeDirs(bbs.Host("BBS/SEM/RUNBBS.NOW"));  // the BBS start step cannot remove it
  test::RunResult r = bbs.Run({"MOV"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(ScreenLines(r.screen),
            Dump({"Today is Saturday 02-12-1994 the Julian Date is 043", "",
                  "Trying to move all file(s) matching filespec 0000FFFF.*",
                  "From: C:\\BBS\\HOLD\\  To: C:\\BBS\\TOSS\\", "", "No matching file(s) found...",
                  "SKAV: Path/File access error (75) opening C:\\BBS\\SEM\\RUNBBS.NOW", "",
                  "SKAV down at 21:05...", ""}));
  std::vector<std::string> log = bbs.LogLines();
  ASSERT_EQ(log.size(), 12u);
  EXPECT_EQ(log[11], kRule);
  EXPECT_FALSE(bbs.Exists("BBS/SEM/SKAV.BSY"));  // the later steps still ran
}

TEST(RunFrame, ConfigurationOfAnyShape) {
  std::string lf;  // the default configuration with LF line ends only
  for (const std::string& line : test::Bbs::DefaultConfig()) lf += line + "\n";
  std::string junk;
  for (int c = 0; c < 256; ++c)
    if (c != '\n' && c != 0x1A) junk += static_cast<char>(c);
  const std::string cases[] = {
      lf,
      lf + junk + "\n" + std::string(100000, '=') + "\r\n" + std::string(100000, 'x') + "\n",
      std::string(100000, 'y') + "\n" + lf + "REC_ALL",  // no line end at the end
      lf + "LOG_SIZE=" + std::string(100000, '9'),
  };
  for (const std::string& config : cases) {
    test::Bbs bbs;
    bbs.WriteFile("BBS/SKAV.CFG", config);
    test::RunResult r = bbs.Run({"DUP"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(bbs.LogLines().size(), test::kEmptyDupLogLines);
  }
  test::Bbs comments;
  comments.WriteFile("BBS/SKAV.CFG", "; only\r\n   ;comments\r\n\r\n;HOLD_DIR=C:\\BBS\\HOLD\\");
  test::RunResult r = comments.Run({"DUP"});
  EXPECT_EQ(r.status, 78);  // the checks of the log files fail: empty names
  EXPECT_NE(r.output.find("SKAV.LOG= ... 52 Unknown Error Found"), std::string::npos);
}

}  // namespace
}  // namespace skav
