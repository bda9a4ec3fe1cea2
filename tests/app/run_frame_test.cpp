// SPDX-License-Identifier: GPL-2.0-or-later
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "app/app_internal.h"
#include "config/config.h"
#include "platform/testing.h"
#include "services/calendar.h"
#include "services/system_log.h"
#include "support/fresh_run.h"
#include "support/host_doubles.h"
#include "support/run_state.h"

namespace skav {
namespace {

using platform::ScreenRow;
using test::Exists;
using test::MakeDirs;
using test::ReadFile;

// The run from the busy semaphore on, as RunProgram goes on after start-up.
void FromTheSemaphore() { platform::EndRun(RunFromTheSemaphore()); }

class RunFrameTest : public test::RunStateTest {
 protected:
  void SetUp() override {
    RunStateTest::SetUp();
    Prepare();
  }
  // A run of MOV with a configuration in the scratch directory, up to the semaphore.
  void Prepare() {
    test::FreshRun();
    InitWith({"SKAV_CLOCK=02-12-1994 21:05:09"});
    for (const char* dir : {"IDX", "LOGS", "SEM"}) MakeDirs(Path(dir));
    test::WriteFile(Path("LOGS/SKAV.LOG"), "");  // as its check leaves it
    ReadCommandLine("MOV");
    test::Settings().ConfigPath = "SKAV.CFG";
    test::Settings().INDEX_DIR = "IDX\\";
    test::Settings().SEM_DIR = "SEM\\";
    test::Settings().SystemLogPath = "LOGS\\SKAV.LOG";
  }
  template <typename Part>
  int StatusOf(Part part) {
    return test::EndStatus(part, &lastFailure);
  }
  // The shutdown of a run whose header ran.
  int ShutdownStatus() {
    ComputeToday();
    EXPECT_EQ(platform::CodeOf(platform::OpenForAppending(ctx.systemLog, Settings().SystemLogPath)), platform::kOk);
    platform::ClearScreen();
    return StatusOf([] { platform::EndRun(Shutdown()); });
  }
  // The busy semaphore, taken as the run takes it.
  void TakeSemaphore() { ASSERT_EQ(TakeBusySemaphore(), SemaphoreTaking::Free); }
  std::string lastFailure;
};

TEST_F(RunFrameTest, SemaphoreIsTakenBeforeTheHeader) {
  test::Settings().SystemLogPath = "NODIR\\SKAV.LOG";  // the header fails at once
  EXPECT_EQ(StatusOf(FromTheSemaphore), 1);
  EXPECT_EQ(lastFailure, "SKAV: Path not found (76) opening NODIR\\SKAV.LOG");
  EXPECT_TRUE(Exists(Path("SEM/SKAV.BSY")));  // left held, as after any unguarded failure
  EXPECT_EQ(ReadFile(Path("SEM/SKAV.BSY")), "");
}

TEST_F(RunFrameTest, StaleSemaphoreIsResetAtOnce) {
  test::WriteFile(Path("SEM/SKAV.BSY"), "left by a run that was killed");  // nobody holds it
  EXPECT_EQ(StatusOf(FromTheSemaphore), 0);
  EXPECT_EQ(platform::host.pauses, 1);  // only the shutdown's: no warning, no wait
  EXPECT_FALSE(Exists(Path("SEM/SKAV.BSY")));
  std::vector<std::string> log = test::Lines(ReadFile(Path("LOGS/SKAV.LOG")));
  ASSERT_EQ(log.size(), 13u);  // header, the reset, a MOV pass that found nothing, footer
  EXPECT_EQ(log[4], " ");
  EXPECT_EQ(log[5], " Stale SEM\\SKAV.BSY reset: no run holds it.");
  EXPECT_EQ(log[6], " Trying to move all file(s) matching filespec 0000FFFF.*");
}

// A live holder as flock sees it: an open file description of its own on the file.
struct Holder {
  int fd = -1;
  explicit Holder(const std::string& path) {
    fd = open(path.c_str(), O_RDONLY);
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  }
  ~Holder() { close(fd); }
};

TEST_F(RunFrameTest, LiveHolderEndsTheRunAsBusy) {
  const struct {
    std::vector<std::string> settings;
    int pauses;                 // the wait's pauses
    std::vector<std::string> rows;  // the screen from row 1
  } cases[] = {
      {{}, 0, {"SEM\\SKAV.BSY detected...", "", "Another run holds it: this run ends.", ""}},
      // A key makes it look again: still held, so the run ends all the same.
      {{"SKAV_KEYS=3"},
       3,
       {"SEM\\SKAV.BSY detected...", "", "Hit any Key to look again ...",
        "Another run holds it: this run ends.", ""}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> settings = {"SKAV_CLOCK=02-12-1994 21:05:09"};
    settings.insert(settings.end(), c.settings.begin(), c.settings.end());
    InitWith(settings);
    test::WriteFile(Path("SEM/SKAV.BSY"), "");
    Holder holder(Path("SEM/SKAV.BSY"));
    EXPECT_EQ(StatusOf(FromTheSemaphore), kExitBusy);
    EXPECT_EQ(platform::host.pauses, c.pauses);
    for (size_t row = 0; row < c.rows.size(); ++row)
      EXPECT_EQ(ScreenRow(static_cast<int>(row) + 1), c.rows[row]) << row + 1;
    EXPECT_TRUE(Exists(Path("SEM/SKAV.BSY")));
    EXPECT_EQ(ReadFile(Path("LOGS/SKAV.LOG")), "");
  }
}

TEST_F(RunFrameTest, WithoutLocksAKeyDeclaresTheFileStale) {
  // As on a file system that refuses locks: only presence counts, and the operator decides.
  const struct {
    const char* keys;
    int status;
    int pauses;
    bool logged;
  } cases[] = {
      {"SKAV_KEYS=", kExitBusy, 20, false},  // twenty dots, then the other run keeps it
      {"SKAV_KEYS=5", 0, 5 + 1, true},        // five dots, then the run (and its shutdown pause)
  };
  for (const auto& c : cases) {
    Prepare();
    InitWith({"SKAV_CLOCK=02-12-1994 21:05:09", c.keys});
    test::RefuseLocks();
    test::WriteFile(Path("SEM/SKAV.BSY"), "");
    EXPECT_EQ(StatusOf(FromTheSemaphore), c.status) << c.keys;
    EXPECT_EQ(platform::host.pauses, c.pauses) << c.keys;
    if (!c.logged) {
      EXPECT_EQ(ScreenRow(3), "Hit any Key to reset and run " + std::string(20, '.'));
    }
    EXPECT_EQ(platform::host.keysWaiting, 0) << c.keys;
    EXPECT_EQ(Exists(Path("SEM/SKAV.BSY")), !c.logged) << c.keys;
    EXPECT_EQ(test::Lines(ReadFile(Path("LOGS/SKAV.LOG"))).size(), c.logged ? 12u : 0u);
  }
}

TEST_F(RunFrameTest, StaleSemaphoreThatCannotBeDeletedIsAFailure) {
  test::WriteFile(Path("SEM/SKAV.BSY"), "");
  test::MakeReadOnly(Path("SEM/SKAV.BSY"));
  EXPECT_EQ(StatusOf(FromTheSemaphore), 1);
  EXPECT_EQ(lastFailure, "SKAV: Path/File access error (75) deleting SEM\\SKAV.BSY");
}

TEST_F(RunFrameTest, ShutdownInOrder) {
  test::Settings().SavedDirCmd = "/O/P";
  unsetenv("DIRCMD");
  TakeSemaphore();
  EXPECT_EQ(ShutdownStatus(), 0);
  EXPECT_EQ(test::Lines(ReadFile(Path("LOGS/SKAV.LOG"))),
            (std::vector<std::string>{" ", "SKAV down at 21:05:09", std::string(78, '-') + " "}));
  EXPECT_FALSE(platform::IsOpen(ctx.systemLog));
  std::string dirCmd;
  EXPECT_TRUE(platform::ChildVariable("DIRCMD", dirCmd));
  EXPECT_EQ(dirCmd, "/O/P");
  unsetenv("DIRCMD");
  EXPECT_FALSE(Exists(Path("SEM/SKAV.BSY")));
  EXPECT_FALSE(Exists(Path("IDX/ASKAVDIR.TMP")));
  EXPECT_EQ(ScreenRow(1), "");
  EXPECT_EQ(ScreenRow(2), "SKAV down at 21:05...");
  EXPECT_EQ(ScreenRow(3), "");
  EXPECT_EQ(platform::CursorRow(), 4);

  // No DIRCMD at the start: none at the end.
  Prepare();
  TakeSemaphore();
  EXPECT_EQ(ShutdownStatus(), 0);
  EXPECT_FALSE(platform::ChildVariable("DIRCMD", dirCmd));
}

TEST_F(RunFrameTest, FailedStepsAreShownAndTheOthersRun) {
  TakeSemaphore();
  platform::SetFaultRule(
      platform::FaultRule{platform::Change::Create, "IDX\\ASKAVDIR.TMP", 1, platform::kDiskFull});
  EXPECT_EQ(ShutdownStatus(), 1);
  EXPECT_EQ(ScreenRow(1), "SKAV: Disk full (61) opening IDX\\ASKAVDIR.TMP");
  EXPECT_EQ(ScreenRow(3), "SKAV down at 21:05...");
  // The log was still open: the failure line is there too.
  EXPECT_EQ(test::Lines(ReadFile(Path("LOGS/SKAV.LOG"))),
            (std::vector<std::string>{"SKAV: Disk full (61) opening IDX\\ASKAVDIR.TMP", " ",
                                      "SKAV down at 21:05:09", std::string(78, '-') + " "}));
  EXPECT_FALSE(Exists(Path("SEM/SKAV.BSY")));

  // A semaphore that has gone meanwhile: shown, and the run still ends.
  Prepare();
  TakeSemaphore();
  ASSERT_EQ(unlink(Path("SEM/SKAV.BSY").c_str()), 0);
  EXPECT_EQ(ShutdownStatus(), 1);
  EXPECT_EQ(ScreenRow(1), "SKAV: File not found (53) deleting SEM\\SKAV.BSY");
  EXPECT_EQ(ScreenRow(3), "SKAV down at 21:05...");
  EXPECT_EQ(test::Lines(ReadFile(Path("LOGS/SKAV.LOG"))).size(), 3u);
}

TEST_F(RunFrameTest, ResetEmptiesTheRunState) {
  test::Settings().HOLD_DIR = "X\\";
  test::Checks().CheckFailures = 3;
  ComputeToday();
  ASSERT_EQ(platform::CodeOf(platform::OpenForAppending(ctx.systemLog, "LOGS\\SKAV.LOG")), platform::kOk);
  test::FreshRun();
  EXPECT_EQ(test::Settings().HOLD_DIR, "");
  EXPECT_EQ(test::Switches().text, "");
  EXPECT_EQ(test::Checks().CheckFailures, 0);
  EXPECT_EQ(ctx.today.JulianDay, 0);
  EXPECT_EQ(ctx.today.DayName, "");
  EXPECT_FALSE(platform::IsOpen(ctx.systemLog));
}

}  // namespace
}  // namespace skav
