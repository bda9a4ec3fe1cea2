#include <cstdlib>

#include "config/config.h"
#include "services/calendar.h"
#include "services/system_log.h"
#include "support/fresh_run.h"
#include "support/run_state.h"

namespace skav {
namespace {

using platform::ScreenRow;
using test::Exists;
using test::MakeDirs;
using test::ReadFile;

// The run from the busy semaphore on, as RunProgram goes on after start-up.
void FromTheSemaphore() {
  TakeBusySemaphore();
  RunHeader();
  RunWork();
  platform::EndRun(Shutdown());
}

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
    ctx.settings.ConfigPath = "SKAV.CFG";
    ctx.settings.INDEX_DIR = "IDX\\";
    ctx.settings.SEM_DIR = "SEM\\";
    ctx.settings.SystemLogPath = "LOGS\\SKAV.LOG";
  }
  template <typename Part>
  int StatusOf(Part part) {
    return test::EndStatus(part, &lastFailure);
  }
  // The shutdown of a run whose header ran.
  int ShutdownStatus() {
    ComputeToday();
    EXPECT_EQ(platform::OpenForAppending(ctx.systemLog, ctx.settings.SystemLogPath), platform::kOk);
    platform::ClearScreen();
    return StatusOf([] { platform::EndRun(Shutdown()); });
  }
  std::string lastFailure;
};

TEST_F(RunFrameTest, SemaphoreIsTakenBeforeTheHeader) {
  ctx.settings.SystemLogPath = "NODIR\\SKAV.LOG";  // the header fails at once
  EXPECT_EQ(StatusOf(FromTheSemaphore), 1);
  EXPECT_EQ(lastFailure, "SKAV: Path not found (76) opening NODIR\\SKAV.LOG");
  EXPECT_TRUE(Exists(Path("SEM/SKAV.BSY")));  // left held, as after any unguarded failure
  EXPECT_EQ(ReadFile(Path("SEM/SKAV.BSY")), "");
}

TEST_F(RunFrameTest, ResetKeyIsTaken) {
  InitWith({"SKAV_CLOCK=02-12-1994 21:05:09", "SKAV_KEYS=5"});
  test::WriteFile(Path("SEM/SKAV.BSY"), "");
  EXPECT_EQ(StatusOf(FromTheSemaphore), 0);
  EXPECT_EQ(platform::host.keysWaiting, 0);
  EXPECT_EQ(platform::host.pauses, 5 + 1);  // five dots and the pause of the shutdown
  EXPECT_FALSE(Exists(Path("SEM/SKAV.BSY")));
  // Header, the four lines of a MOV pass that found nothing, footer.
  EXPECT_EQ(test::Lines(ReadFile(Path("LOGS/SKAV.LOG"))).size(), 12u);
}

TEST_F(RunFrameTest, StaleSemaphoreThatCannotBeDeletedIsAFailure) {
  InitWith({"SKAV_CLOCK=02-12-1994 21:05:09", "SKAV_KEYS=1"});
  test::WriteFile(Path("SEM/SKAV.BSY"), "");
  test::MakeReadOnly(Path("SEM/SKAV.BSY"));
  EXPECT_EQ(StatusOf(FromTheSemaphore), 1);
  EXPECT_EQ(lastFailure, "SKAV: Path/File access error (75) deleting SEM\\SKAV.BSY");
}

TEST_F(RunFrameTest, ShutdownInOrder) {
  ctx.settings.SavedDirCmd = "/O/P";
  unsetenv("DIRCMD");
  test::WriteFile(Path("SEM/SKAV.BSY"), "");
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
  test::WriteFile(Path("SEM/SKAV.BSY"), "");
  EXPECT_EQ(ShutdownStatus(), 0);
  EXPECT_FALSE(platform::ChildVariable("DIRCMD", dirCmd));
}

TEST_F(RunFrameTest, FailedStepsAreShownAndTheOthersRun) {
  test::WriteFile(Path("SEM/SKAV.BSY"), "");
  platform::host.fault =
      platform::FaultRule{platform::Change::Create, "IDX\\ASKAVDIR.TMP", 1, platform::kDiskFull};
  EXPECT_EQ(ShutdownStatus(), 1);
  EXPECT_EQ(ScreenRow(1), "SKAV: Disk full (61) opening IDX\\ASKAVDIR.TMP");
  EXPECT_EQ(ScreenRow(3), "SKAV down at 21:05...");
  EXPECT_EQ(test::Lines(ReadFile(Path("LOGS/SKAV.LOG"))).size(), 3u);
  EXPECT_FALSE(Exists(Path("SEM/SKAV.BSY")));

  // A semaphore that has gone meanwhile: shown, and the run still ends.
  Prepare();
  EXPECT_EQ(ShutdownStatus(), 1);
  EXPECT_EQ(ScreenRow(1), "SKAV: File not found (53) deleting SEM\\SKAV.BSY");
  EXPECT_EQ(ScreenRow(3), "SKAV down at 21:05...");
  EXPECT_EQ(test::Lines(ReadFile(Path("LOGS/SKAV.LOG"))).size(), 3u);
}

TEST_F(RunFrameTest, ResetEmptiesTheRunState) {
  ctx.settings.HOLD_DIR = "X\\";
  ctx.checks.CheckFailures = 3;
  ComputeToday();
  ASSERT_EQ(platform::OpenForAppending(ctx.systemLog, "LOGS\\SKAV.LOG"), platform::kOk);
  test::FreshRun();
  EXPECT_EQ(ctx.settings.HOLD_DIR, "");
  EXPECT_EQ(ctx.command.text, "");
  EXPECT_EQ(ctx.checks.CheckFailures, 0);
  EXPECT_EQ(ctx.today.JulianDay, 0);
  EXPECT_EQ(ctx.today.DayName, "");
  EXPECT_FALSE(platform::IsOpen(ctx.systemLog));
}

}  // namespace
}  // namespace skav
