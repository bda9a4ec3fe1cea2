// SPDX-License-Identifier: GPL-2.0-or-later
#include <sys/stat.h>

#include "app/app.h"
#include "config/config.h"
#include "e2e/live_runs.h"
#include "platform/testing.h"
#include "support/fresh_run.h"

namespace skav {
namespace {

using test::ScreenLines;

const std::string kReset = "Stale C:\\BBS\\SEM\\SKAV.BSY reset: no run holds it.";

// The lines of the last run in the system log, from its header on.
std::vector<std::string> LastRunOfLog(const test::Bbs& bbs) {
  std::vector<std::string> log = bbs.LogLines();
  auto last = std::find_if(log.rbegin(), log.rend(), [](const std::string& line) {
    return line.starts_with("SKAV was fired up on ");
  });
  if (last == log.rend()) return {};
  return std::vector<std::string>(std::prev(last.base()), log.end());
}

// The log of a DUP run that reset a stale semaphore and moved one new file; the index of a run
// that was stopped in its pass gets its kept records back first.
std::vector<std::string> ResetAndOneNewFile(const std::string& name, bool recovered = false) {
  std::vector<std::string> first = {" " + kReset};
  if (recovered) {
    // The failed run had moved FIRST.ZIP when its record could not be written.
    first.push_back(
        " Record of FIRST.ZIP from an interrupted run written to C:\\BBS\\IDX\\SKAV.IDX");
    first.push_back(" Kept records of an interrupted run put back into C:\\BBS\\IDX\\SKAV.IDX");
  }
  return test::DupRunLog(first, {name}, {});
}

// The last lines of a run's plain output.
std::vector<std::string> Tail(const std::string& output, size_t count) {
  std::vector<std::string> lines = ScreenLines(output);
  if (lines.size() > count) lines.erase(lines.begin(), lines.end() - static_cast<long>(count));
  return lines;
}

TEST(BusySemaphore, FreeRunTakesItAndGivesItBack) {
  test::Bbs bbs;
  test::RunResult r = bbs.Run({"DUP"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output.find("detected"), std::string::npos);
  EXPECT_EQ(bbs.LogLines().size(), test::kEmptyDupLogLines);
  EXPECT_FALSE(bbs.Exists("BBS/SEM/SKAV.BSY"));
}

// A real run holds the semaphore while it sits in its pauses: DUP -fTIC pauses two seconds
// before its pass, and without hold and toss directories it beeps eight more after it. Its
// index and logs are its own; only the semaphore directory is shared.
TEST(BusySemaphore, LiveRunKeepsItAndAKilledRunLeavesItStale) {
  test::Bbs bbs;
  test::MakeDirs(bbs.Host("BBS/HIDX"));
  test::MakeDirs(bbs.Host("BBS/HLOGS"));
  bbs.WriteConfig({"SATELITE_IN=C:\\BBS\\IN\\", "INDEX_DIR=C:\\BBS\\HIDX\\",
                   "LOG_DIR=C:\\BBS\\HLOGS\\", "SEM_DIR=C:\\BBS\\SEM\\"},
                  "BBS/HOLDER.CFG");
  test::LiveRun holder = test::StartRun(bbs, {"DUP", "-fTIC", "-cC:\\BBS\\HOLDER.CFG"}, true);
  const std::string semaphore = bbs.Host("BBS/SEM/SKAV.BSY");
  ASSERT_TRUE(test::WaitUntil([&] { return test::LockHeld(semaphore); }));

  // Without a terminal the second run ends at once as busy; with a key it looks again, and the
  // live holder still ends it.
  const struct {
    std::vector<std::string> environment;
    std::vector<std::string> tail;
  } cases[] = {
      {{}, {"C:\\BBS\\SEM\\SKAV.BSY detected...", "", "Another run holds it: this run ends."}},
      {{"SKAV_KEYS=2"},
       {"C:\\BBS\\SEM\\SKAV.BSY detected...", "", "Hit any Key to look again ..",
        "Another run holds it: this run ends."}},
  };
  for (const auto& c : cases) {
    test::RunResult busy = bbs.Run({"DUP"}, c.environment);
    EXPECT_EQ(busy.status, kExitBusy);
    EXPECT_EQ(Tail(busy.output, c.tail.size()), c.tail) << busy.output;
    EXPECT_TRUE(test::LockHeld(semaphore));
    EXPECT_TRUE(bbs.LogLines().empty());
  }

  kill(holder.pid, SIGKILL);
  EXPECT_EQ(test::Finish(holder), 128 + SIGKILL);
  EXPECT_TRUE(bbs.Exists("BBS/SEM/SKAV.BSY"));  // left behind, held by nobody
  EXPECT_FALSE(test::LockHeld(semaphore));

  bbs.WriteFile("BBS/IN/FILE.ZIP", "data");
  test::SetTime(bbs.Host("BBS/IN/FILE.ZIP"), "02-10-1994 10:00");  // arrived well before
  test::RunResult after = bbs.Run({"DUP"});
  EXPECT_EQ(after.status, 0);
  EXPECT_TRUE(test::HasLines(ScreenLines(after.output), {kReset})) << after.output;
  EXPECT_EQ(bbs.LogLines(), ResetAndOneNewFile("FILE.ZIP"));
  EXPECT_TRUE(bbs.Exists("BBS/HOLD/FILE.ZIP"));
  EXPECT_FALSE(bbs.Exists("BBS/SEM/SKAV.BSY"));
}

// A run that a full disk stops (the fault hook, in this process) leaves the semaphore behind;
// once its process is gone, the next run resets it, says so and does its job.
TEST(BusySemaphore, RunAfterADiskFullFailureResetsIt) {
  test::Bbs bbs;
  bbs.WriteFile("BBS/IN/FIRST.ZIP", "data");
  test::SetTime(bbs.Host("BBS/IN/FIRST.ZIP"), "02-10-1994 10:00");  // arrived well before
  char cwd[4096];
  std::string saved = getcwd(cwd, sizeof cwd) ? cwd : "/";
  ASSERT_EQ(chdir(bbs.Host("BBS").c_str()), 0);
  test::FreshRun();
  platform::InitHost({"SKAV_DRIVE_C=" + bbs.scratch.root, "SKAV_PAUSE=0",
                      "SKAV_CLOCK=02-12-1994 21:05:09"},
                     false);
  platform::SetFaultRule(
      platform::FaultRule{platform::Change::Write, "C:\\BBS\\IDX\\SKAV.IDX", 1,
                          platform::kDiskFull});
  int status = RunCommandTail("DUP");
  platform::ReleaseLock();  // as the end of its process does
  test::FreshRun();
  platform::InitHost({}, false);
  ASSERT_EQ(chdir(saved.c_str()), 0);
  EXPECT_EQ(status, kExitFailure);
  std::vector<std::string> failed = bbs.LogLines();
  ASSERT_FALSE(failed.empty());
  EXPECT_EQ(failed.back(), "SKAV: Disk full (61) writing C:\\BBS\\IDX\\SKAV.IDX (host path " +
                              bbs.Host("BBS/IDX/SKAV.IDX") + ")");
  EXPECT_TRUE(bbs.Exists("BBS/SEM/SKAV.BSY"));

  bbs.WriteFile("BBS/IN/NEXT.ZIP", "more data");
  test::SetTime(bbs.Host("BBS/IN/NEXT.ZIP"), "02-10-1994 10:00");
  test::RunResult after = bbs.Run({"DUP"});
  EXPECT_EQ(after.status, 0);
  EXPECT_TRUE(test::HasLines(ScreenLines(after.output), {kReset})) << after.output;
  EXPECT_EQ(LastRunOfLog(bbs), ResetAndOneNewFile("NEXT.ZIP", true));
  EXPECT_EQ(bbs.FileLines("BBS/IDX/SKAV.IDX")[1],
            "FIRST.ZIP                4 02-10-94  10:00   New  Saturday   02-12-94  21:05:09");
  EXPECT_FALSE(bbs.Exists("BBS/SEM/SKAV.BSY"));
}

TEST(BusySemaphore, NameThatIsNoFileEndsTheRunWithoutTouchingIt) {
  const struct {
    const char* what;
    std::string failure;
  } cases[] = {
      {"directory", "SKAV: Path/File access error (75) creating C:\\BBS\\SEM\\SKAV.BSY"},
      {"link", "SKAV: Path/File access error (75) creating C:\\BBS\\SEM\\SKAV.BSY"},
      {"dangling link", "SKAV: Path/File access error (75) creating C:\\BBS\\SEM\\SKAV.BSY"},
      {"unreadable", "SKAV: Permission denied (70) opening C:\\BBS\\SEM\\SKAV.BSY"},
  };
  for (const auto& c : cases) {
    test::Bbs bbs;
    bbs.honourPermissions = true;
    const std::string what = c.what;
    const std::string semaphore = bbs.Host("BBS/SEM/SKAV.BSY");
    bbs.WriteFile("BBS/TARGET", "the link's target");
    if (what == "directory") test::MakeDirs(semaphore);
    if (what == "link") {
      EXPECT_EQ(symlink(bbs.Host("BBS/TARGET").c_str(), semaphore.c_str()), 0);
    }
    if (what == "dangling link") {
      EXPECT_EQ(symlink("NOWHERE", semaphore.c_str()), 0);
    }
    if (what == "unreadable") {
      bbs.WriteFile("BBS/SEM/SKAV.BSY", "");
      chmod(semaphore.c_str(), 0);
    }
    test::RunResult r = bbs.Run({"DUP"});
    EXPECT_EQ(r.status, kExitFailure) << what;
    EXPECT_EQ(Tail(r.output, 2), (std::vector<std::string>{c.failure, "  host path " + semaphore}))
        << what << r.output;
    EXPECT_TRUE(bbs.LogLines().empty()) << what;
    struct stat st;
    EXPECT_EQ(lstat(semaphore.c_str(), &st), 0) << what;
    EXPECT_EQ(test::ReadFile(bbs.Host("BBS/TARGET")), "the link's target");
  }
}

TEST(BusySemaphore, EmptySemaphoreDirectoryIsTheCurrentDirectory) {
  test::Bbs bbs;
  std::vector<std::string> config = bbs.DefaultConfig();
  config.erase(std::find(config.begin(), config.end(), "SEM_DIR=C:\\BBS\\SEM\\"));
  bbs.WriteConfig(config);
  bbs.WriteFile("BBS/SKAV.BSY", "");
  test::RunResult r = bbs.Run({"DUP"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(test::HasLines(ScreenLines(r.output), {"Stale SKAV.BSY reset: no run holds it."}))
      << r.output;
  EXPECT_NE(r.output.find("SEM_DIR= ...OK"), std::string::npos);
  EXPECT_FALSE(bbs.Exists("BBS/SKAV.BSY"));
  EXPECT_EQ(bbs.LogLines()[5], " Stale SKAV.BSY reset: no run holds it.");
}

}  // namespace
}  // namespace skav
