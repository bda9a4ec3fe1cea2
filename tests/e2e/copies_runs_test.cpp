// SPDX-License-Identifier: GPL-2.0-or-later
// Copies across file systems and the scratch files behind them, through whole runs: a copy
// whose source stays is taken back, a killed run's scratch file is removed by the next run
// (never a live run's), and names planted where scratch files go never stop a run.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "e2e/other_disk.h"
#include "support/bbs.h"

namespace skav {
namespace {

using Lines = std::vector<std::string>;

using test::OtherDisk;

Lines HiddenNames(const std::string& dir) {
  Lines hidden;
  for (const std::string& name : test::ListDir(dir))
    if (name[0] == '.') hidden.push_back(name);
  return hidden;
}

// The system log's lines that begin with `start`.
Lines LinesStarting(const Lines& log, const std::string& start) {
  Lines found;
  for (const std::string& line : log)
    if (line.rfind(start, 0) == 0) found.push_back(line);
  return found;
}

// HOLD_DIR=D:\HOLD\, with drive D under the scratch root (SKAV_DRIVE_D=D).
void HoldOnDriveD(const test::Bbs& bbs) {
  test::MakeDirs(bbs.Host("D/HOLD"));
  Lines config = bbs.DefaultConfig();
  config[2] = "HOLD_DIR=D:\\HOLD\\";
  bbs.WriteConfig(config);
}

// A read-only inbound file (which is never deleted) with HOLD_DIR and SAFE_DIR on another file
// system: every run says why the file stays, and no copy, record or alarm line is left behind,
// however many runs come; the older copy in SAFE_DIR stays as it was.
TEST(CopiesRuns, AReadOnlySourceAcrossFileSystemsLeavesNoCopy) {
  test::Bbs bbs;
  OtherDisk other;
  if (!other.ApartFrom(bbs.Host(""))) GTEST_SKIP() << "no /dev/shm on a file system of its own";
  test::MakeDirs(other.root + "/HOLD");
  test::MakeDirs(other.root + "/SAFE");
  Lines config = bbs.DefaultConfig();
  config[2] = "HOLD_DIR=D:\\HOLD\\";
  config[4] = "SAFE_DIR=D:\\SAFE\\";
  bbs.WriteConfig(config);
  const std::string kRecord =
      "CHANGED.ZIP              5 02-11-94  10:00   New  Friday     02-11-94  10:30:00";
  bbs.WriteConfig({kRecord}, "BBS/IDX/SKAV.IDX");
  bbs.WriteFile("BBS/IN/NEW.ZIP", "new file");
  bbs.WriteFile("BBS/IN/CHANGED.ZIP", "changed file");
  test::SetTime(bbs.Host("BBS/IN/NEW.ZIP"), "02-11-1994 08:00");
  test::SetTime(bbs.Host("BBS/IN/CHANGED.ZIP"), "02-11-1994 10:00");
  for (const char* name : {"NEW.ZIP", "CHANGED.ZIP"}) test::MakeReadOnly(bbs.Host("BBS/IN/") + name);
  test::WriteFile(other.root + "/SAFE/CHANGED.ZIP", "older");
  for (int run = 1; run <= 5; ++run) {
    SCOPED_TRACE(run);
    test::RunResult r = bbs.Run({"DUP"}, {"SKAV_DRIVE_D=" + other.root});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(test::HasLines(
        test::ScreenLines(r.output),
        {"NEW.ZIP       + Copying file to D:\\HOLD\\NEW.ZIP",
         "NEW.ZIP       * Not deleted: Path/File access error (75)",
         "CHANGED.ZIP   ? Changed file to D:\\SAFE\\CHANGED.ZIP",
         "CHANGED.ZIP   * Not deleted: Path/File access error (75)"}))
        << r.output;
  }
  Lines log = bbs.LogLines();
  EXPECT_EQ(LinesStarting(log, "  * Not deleted").size(), 10u);
  EXPECT_EQ(LinesStarting(log, "  ! Stopped Overwrite"), Lines{});
  EXPECT_EQ(test::ListDir(other.root + "/HOLD"), Lines{});
  EXPECT_EQ(test::ListDir(other.root + "/SAFE"), Lines{"CHANGED.ZIP"});
  EXPECT_EQ(test::ReadFile(other.root + "/SAFE/CHANGED.ZIP"), "older");
  EXPECT_FALSE(bbs.Exists("BBS/IDX/S-ALARM.MSG"));
  EXPECT_EQ(bbs.FileLines("BBS/IDX/SKAV.IDX"), Lines{kRecord});
  EXPECT_EQ(test::ReadFile(bbs.Host("BBS/IN/NEW.ZIP")), "new file");
}

// A run killed in the middle of a copy to another drive leaves its partial copy under its
// scratch name; the next run removes it, says so, and copies the file. A live process's
// scratch file, another user's and names merely like ours stay.
TEST(CopiesRuns, AKilledRunsScratchFileIsRemovedByTheNextRun) {
  test::Bbs bbs;
  HoldOnDriveD(bbs);
  bbs.WriteFile("BBS/IN/BIG.ZIP", std::string(3 << 20, 'b'));
  test::SetTime(bbs.Host("BBS/IN/BIG.ZIP"), "02-11-1994 08:00");
  std::string drives = "SKAV_DRIVE_D=" + bbs.Host("D");
  // The first change after which a partial copy lies in D:\HOLD under its scratch name.
  std::string partial;
  for (int n = 1; n <= 300 && partial.empty(); ++n) {
    test::RunResult killed = bbs.Run({"DUP"}, {drives, "SKAV_CRASH_AT=" + std::to_string(n)});
    ASSERT_EQ(killed.status, 137) << n << killed.output;
    for (const std::string& name : HiddenNames(bbs.Host("D/HOLD")))
      if (std::filesystem::file_size(bbs.Host("D/HOLD/" + name)) > 0) partial = name;
  }
  ASSERT_FALSE(partial.empty());
  ASSERT_TRUE(bbs.Exists("BBS/IN/BIG.ZIP"));
  size_t logged = bbs.LogLines().size();

  pid_t live = fork();
  if (live == 0) {
    pause();
    _exit(0);
  }
  std::string liveName = ".skav-" + std::to_string(live) + "-0123456789abcdef.tmp";
  for (const char* dir : {"BBS/IN/", "D/HOLD/", "BBS/IDX/"}) bbs.WriteFile(dir + liveName, "live");
  std::string gone = partial.substr(0, partial.rfind('-'));  // with the killed run's pid
  std::string strangers = gone + "-00000000000000aa.tmp";
  bbs.WriteFile("BBS/IDX/" + strangers, "another user's");
  bool chowned = chown(bbs.Host("BBS/IDX/" + strangers).c_str(), 64000, 64000) == 0;
  std::string upper = gone + "-00000000000000AA.tmp";
  bbs.WriteFile("BBS/IDX/" + upper, "no name of ours");

  test::RunResult next = bbs.Run({"DUP"}, {drives});
  kill(live, SIGKILL);
  waitpid(live, nullptr, 0);
  ASSERT_EQ(next.status, 0) << next.output;
  Lines log = bbs.LogLines();
  Lines removed = LinesStarting(Lines(log.begin() + static_cast<long>(logged), log.end()),
                                " Scratch file D:\\HOLD\\");
  EXPECT_EQ(removed, Lines{" Scratch file D:\\HOLD\\" + partial + " of a run that is gone removed."});
  EXPECT_EQ(HiddenNames(bbs.Host("D/HOLD")), Lines{liveName});
  EXPECT_EQ(HiddenNames(bbs.Host("BBS/IN")), Lines{liveName});
  Lines index = chowned ? Lines{strangers, upper, liveName} : Lines{upper, liveName};
  std::sort(index.begin(), index.end());
  EXPECT_EQ(HiddenNames(bbs.Host("BBS/IDX")), index);
  EXPECT_EQ(test::ReadFile(bbs.Host("D/HOLD/BIG.ZIP")), std::string(3 << 20, 'b'));
  EXPECT_FALSE(bbs.Exists("BBS/IN/BIG.ZIP"));
}

// Names of the old pid-and-counter form planted for the coming pids (files, and links to a file
// the run must never write) in the inbound, hold and index directories never stop a run.
TEST(CopiesRuns, PlantedScratchNamesNeverStopARun) {
  test::Bbs bbs;
  HoldOnDriveD(bbs);
  bbs.WriteFile("VICTIM", "secret");
  bbs.WriteFile("BBS/IN/NEW.ZIP", "new file");
  test::SetTime(bbs.Host("BBS/IN/NEW.ZIP"), "02-11-1994 08:00");
  long last = 0;
  std::ifstream("/proc/sys/kernel/ns_last_pid") >> last;
  for (const char* dir : {"BBS/IN/", "D/HOLD/", "BBS/IDX/"}) {
    for (long pid = last + 1; pid <= last + 3; ++pid)
      for (int n = 1; n <= 100; ++n) {
        std::string planted = bbs.Host(dir) + ".skav-" + std::to_string(pid) + "-" +
                              std::to_string(n) + ".tmp";
        if (n % 2) ASSERT_EQ(symlink(bbs.Host("VICTIM").c_str(), planted.c_str()), 0);
        else test::WriteFile(planted, "planted");
      }
  }
  test::RunResult r = bbs.Run({"DUP"}, {"SKAV_DRIVE_D=" + bbs.Host("D")});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(test::ReadFile(bbs.Host("D/HOLD/NEW.ZIP")), "new file");
  EXPECT_EQ(bbs.FileLines("BBS/IDX/SKAV.IDX").size(), 1u);
  EXPECT_EQ(test::ReadFile(bbs.Host("VICTIM")), "secret");
  for (const char* dir : {"BBS/IN", "D/HOLD", "BBS/IDX"})
    EXPECT_EQ(HiddenNames(bbs.Host(dir)).size(), 300u) << dir;
}

}  // namespace
}  // namespace skav
