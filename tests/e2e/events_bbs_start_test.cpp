// SPDX-License-Identifier: GPL-2.0-or-later
#include "e2e/events_runs.h"

namespace skav {
namespace {

TEST(BbsStartRuns, TimeWindowOfTheConfiguration) {
  struct Case {
    std::string start, hours, now;
    bool signalled;
  };
  // The end of the window is included: one hour from 08:00 still covers 09:00 but not 09:01, and
  // 0.5 ends at 08:30. A window does not run on into the next day, so 22:00 for 4 hours gives no
  // signal at 00:30.
  const Case cases[] = {
      {"08:00", "1", "08:00:00", true},   {"08:00", "1", "09:00:00", true},
      {"08:00", "1", "09:01:00", false},  {"22:00", "4", "23:59:00", true},
      {"22:00", "4", "00:30:00", false},  {"08:00", "0.5", "08:30:00", true},
      {"08:00", "0.5", "08:31:00", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start + " for " + c.hours + " hours at " + c.now);
    test::Bbs bbs;
    std::vector<std::string> config = test::Bbs::DefaultConfig();
    config.push_back("START_BBS = " + c.start);
    config.push_back("BBS_RUN = " + c.hours);
    bbs.WriteConfig(config);
    // With the file already there, a case outside the window shows that the run removes it, not
    // merely that it writes none.
    bbs.WriteFile("BBS/SEM/RUNBBS.NOW", "");  // left by an earlier run
    bbs.clock = "02-12-1994 " + c.now;
    // DUP runs in the tree that MOV left, so it must keep or restore the signal inside the window
    // and not bring it back outside.
    for (const char* command : {"MOV", "DUP"}) {
      SCOPED_TRACE(command);
      test::RunResult r = bbs.Run({command});
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(bbs.Exists("BBS/SEM/RUNBBS.NOW"), c.signalled);
    }
  }
}

// With neither setting present, an existing semaphore stays, unlike in a run outside a configured
// window.
TEST(BbsStartRuns, UnusedSettingsLeaveTheSemaphoreAlone) {
  test::Bbs bbs;
  bbs.WriteFile("BBS/SEM/RUNBBS.NOW", "");
  EXPECT_EQ(bbs.Run({"MOV"}).status, 0);
  EXPECT_TRUE(bbs.Exists("BBS/SEM/RUNBBS.NOW"));
  EXPECT_FALSE(bbs.Exists("BBS/IDX/RECEIVED.NOT"));
}

// The semaphore or the receipt list cannot be written when the run ends: the failure is shown,
// the rest of the shutdown still runs, and the run ends with status 1.
TEST(BbsStartRuns, FailureIsShownAndTheShutdownGoesOn) {
  struct Case {
    std::string blocked, setting, failure;
  };
  const Case cases[] = {
      {"BBS/SEM/RUNBBS.NOW", "START_BBS=00:00",
       "SKAV: Path/File access error (75) opening C:\\BBS\\SEM\\RUNBBS.NOW"},
      {"BBS/IDX/RECEIVED.NOT", "REC_ALL",
       "SKAV: Path/File access error (75) opening C:\\BBS\\IDX\\RECEIVED.NOT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocked);
    test::Bbs bbs;
    std::vector<std::string> config = test::Bbs::DefaultConfig();
    config.push_back(c.setting);
    bbs.WriteConfig(config);
    // A directory in the place of the file makes opening it for writing fail.
    test::MakeDirs(bbs.Host(c.blocked));
    test::RunResult r = bbs.Run({"MOV"});
    EXPECT_EQ(r.status, 1);
    std::vector<std::string> screen = test::ScreenLines(r.screen);
    // The closing message must follow the error, which shows that the shutdown went on after it.
    EXPECT_TRUE(test::HasLines(
        screen, {c.failure, "  host path " + bbs.Host(c.blocked), "", "SKAV down at 21:05..."}))
        << r.screen;
    EXPECT_FALSE(bbs.Exists("BBS/SEM/SKAV.BSY"));
    EXPECT_EQ(bbs.LogLines().back(), std::string(78, '-') + " ");
  }
}

}  // namespace
}  // namespace skav
