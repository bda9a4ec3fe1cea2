// SPDX-License-Identifier: GPL-2.0-or-later
// The program's own files are never inbound or hold files: a configuration without its
// SATELITE_IN line (here misspelled) makes the current directory, where SKAV.CFG, the index,
// the logs and the semaphore are, the inbound directory; a HOLD_DIR naming that directory does
// the same to MOV -f*.*. Each own file stays where it is, with one line that says why.
#include "support/bbs.h"

namespace skav {
namespace {

using Lines = std::vector<std::string>;

// Every directory setting but the inbound and hold directories names C:\BBS, the current
// directory, so that the run's own files are all there.
Lines OwnConfig(const std::string& inboundLine, const std::string& holdDir) {
  return {"BBS_NAME=The Test BBS", inboundLine,
          "HOLD_DIR=" + holdDir,   "TOSS_DIR=C:\\BBS\\TOSS\\",
          "SAFE_DIR=C:\\BBS\\SAFE\\", "INDEX_DIR=C:\\BBS\\",
          "LOG_DIR=C:\\BBS\\",        "SEM_DIR=C:\\BBS\\",
          "UNK_DIR=C:\\BBS\\UNK\\"};
}

Lines Sorted(Lines lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The lines of `lines` that contain `part`, in order.
Lines With(const Lines& lines, const std::string& part) {
  Lines found;
  for (const std::string& line : lines)
    if (line.find(part) != std::string::npos) found.push_back(line);
  return found;
}

TEST(OwnFiles, AMissingInboundDirectoryIsTheCurrentOneAndItsOwnFilesStay) {
  test::Bbs bbs;
  bbs.WriteConfig(OwnConfig("INBOUND=C:\\BBS\\IN\\", "C:\\BBS\\HOLD\\"));
  bbs.WriteFile("BBS/NEW.ZIP", "new arrival");
  test::SetTime(bbs.Host("BBS/NEW.ZIP"), "02-11-1994 10:00");  // long since arrived
  bbs.WriteFile("BBS/SKAV.LFN", "");
  test::RunResult r = bbs.Run({"DUP7"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/HOLD")), Lines{"NEW.ZIP"});
  EXPECT_EQ(test::ReadFile(bbs.Host("BBS/SKAV.CFG")).substr(0, 23), "BBS_NAME=The Test BBS\r\n");
  EXPECT_EQ(bbs.FileLines("BBS/SKAV.IDX").size(), 1u);  // NEW.ZIP alone is recorded
  // What was there when the pass listed the directory: the configuration, the logs and the
  // semaphore (made by the checks and the start), the index's backup and its note, the listing,
  // the host names of the index's records.
  const Lines left = {
      "* Left alone: ASKAVDIR.TMP is SKAV's own directory listing",
      "* Left alone: BACKUP.IDX is SKAV's own backup index",
      "* Left alone: BACKUP.OWN is SKAV's own note on the backup index",
      "* Left alone: SKAV.BSY is SKAV's own busy semaphore",
      "* Left alone: SKAV.CFG is SKAV's own configuration file",
      "* Left alone: SKAV.LFN is SKAV's own host-name file of the index",
      "* Left alone: SKAV.LOG is SKAV's own system log",
      "* Left alone: SMOV.LOG is SKAV's own MOV log",
      "* Left alone: UPLDMSTR.LOG is SKAV's own upload master log",
  };
  Lines screen;
  for (const std::string& line : With(test::ScreenLines(r.output), "* Left alone: "))
    screen.push_back(line.substr(14));  // the name, then the message from column 15
  EXPECT_EQ(Sorted(screen), left);
  Lines logged;
  for (const std::string& line : With(bbs.FileLines("BBS/SKAV.LOG"), "Left alone"))
    logged.push_back(line.substr(2));
  EXPECT_EQ(Sorted(logged), left);
  EXPECT_EQ(With(bbs.FileLines("BBS/SKAV.LOG"), "File(s) New"), Lines{"  1            File(s) New"});
}

TEST(OwnFiles, MovOverTheDirectoryOfItsOwnFilesLeavesThem) {
  test::Bbs bbs;
  bbs.WriteConfig(OwnConfig("SATELITE_IN=C:\\BBS\\IN\\", "C:\\BBS\\"));
  bbs.WriteFile("BBS/NEW.ZIP", "new arrival");
  test::SetTime(bbs.Host("BBS/NEW.ZIP"), "02-11-1994 10:00");  // long since arrived
  test::RunResult r = bbs.Run({"MOV", "-f*.*"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/TOSS")), Lines{"NEW.ZIP"});
  const Lines left = {
      "ASKAVDIR.TMP is SKAV's own directory listing", "SKAV.BSY is SKAV's own busy semaphore",
      "SKAV.CFG is SKAV's own configuration file",    "SKAV.LOG is SKAV's own system log",
      "SMOV.LOG is SKAV's own MOV log",               "UPLDMSTR.LOG is SKAV's own upload master log",
  };
  Lines screen, logged;
  for (const std::string& line : With(test::ScreenLines(r.output), "* Left alone: "))
    screen.push_back(line.substr(14));
  for (const std::string& line : With(bbs.FileLines("BBS/SKAV.LOG"), " Op=Left "))
    logged.push_back(line.substr(24));
  EXPECT_EQ(Sorted(screen), left);
  EXPECT_EQ(Sorted(logged), left);
  EXPECT_EQ(With(bbs.FileLines("BBS/SKAV.LOG"), " Op=Left ")[0].substr(0, 24),
            " 02-12-94 21:05 Op=Left ");
  EXPECT_EQ(With(test::ScreenLines(r.output), "file(s) processed"), Lines{" 1 of 7 file(s) processed..."});
  EXPECT_EQ(bbs.FileLines("BBS/SMOV.LOG").size(), 1u);  // the move of NEW.ZIP alone
  EXPECT_TRUE(bbs.Exists("BBS/SKAV.CFG"));
}

}  // namespace
}  // namespace skav
