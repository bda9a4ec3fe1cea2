// SPDX-License-Identifier: GPL-2.0-or-later
// Locked files: the lock tells a file held by a live run from one left by a run that is gone.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "platform/platform.h"
#include "platform/testing.h"
#include "support/host_doubles.h"
#include "support/support.h"

namespace skav::platform {
namespace {

const char* const kSemaphore = "SEM\\SKAV.BSY";

class LockTest : public test::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    test::MakeDirs(Path("SEM"));
  }
  void TearDown() override {
    ReleaseLock();
    PlatformTest::TearDown();
  }
};

using test::ReadByte;
using test::WriteByte;

char ProbeLetter(LockProbe probe) {
  switch (probe) {
    case LockProbe::Absent: return 'A';
    case LockProbe::HeldByLiveRun: return 'H';
    case LockProbe::Stale: return 'S';
    case LockProbe::NoLocks: return 'N';
    case LockProbe::NotARegularFile: return 'F';
    case LockProbe::Unreadable: return 'U';
  }
  return '?';
}

// A process of its own that waits for `go` to close (unless -1), runs `work`, reports its letter
// and then stays alive (holding what it holds) until it is stopped. `parentEnds` are the write
// ends that only the parent may hold.
struct Child {
  pid_t pid = -1;
  int report = -1;
};

Child Start(const std::function<char()>& work, int go = -1, std::vector<int> parentEnds = {}) {
  int report[2];
  if (pipe(report) != 0) std::abort();
  pid_t pid = fork();
  if (pid == 0) {
    for (int fd : parentEnds) close(fd);
    if (go >= 0) ReadByte(go);
    WriteByte(report[1], work());
    pause();
    _exit(0);
  }
  close(report[1]);
  return {pid, report[0]};
}

void Stop(Child& child, int sig) {
  kill(child.pid, sig);
  waitpid(child.pid, nullptr, 0);
  close(child.report);
}

TEST_F(LockTest, HeldByALiveRunUntilItIsKilled) {
  Child holder = Start([] {
    return !CreateLockedFile(kSemaphore) && HoldsLock() ? 'L' : 'x';
  });
  ASSERT_EQ(ReadByte(holder.report), 'L');
  EXPECT_EQ(test::ReadFile(Path("SEM/SKAV.BSY")), "");  // an empty file whose presence counts
  EXPECT_EQ(ProbeLock(kSemaphore), LockProbe::HeldByLiveRun);
  EXPECT_EQ(TakeOverStaleLock(kSemaphore), LockProbe::HeldByLiveRun);
  EXPECT_FALSE(HoldsLock());
  EXPECT_EQ(CodeOf(CreateLockedFile(kSemaphore)), kFileExists);

  Stop(holder, SIGKILL);  // no clean-up at all: the file stays, the kernel drops the lock
  EXPECT_TRUE(test::Exists(Path("SEM/SKAV.BSY")));
  EXPECT_EQ(ProbeLock(kSemaphore), LockProbe::Stale);
  EXPECT_EQ(ProbeLock(kSemaphore), LockProbe::Stale);  // a look takes nothing
  EXPECT_EQ(TakeOverStaleLock(kSemaphore), LockProbe::Stale);
  EXPECT_TRUE(HoldsLock());
  Child other = Start([] { return ProbeLetter(TakeOverStaleLock(kSemaphore)); });
  EXPECT_EQ(ReadByte(other.report), 'H');  // taken over: held by this live run now
  Stop(other, SIGKILL);

  long changes = host.changes;
  EXPECT_EQ(CodeOf(RemoveLockedFile()), kOk);
  EXPECT_EQ(host.changes, changes + 1);
  EXPECT_FALSE(HoldsLock());
  EXPECT_FALSE(test::Exists(Path("SEM/SKAV.BSY")));
  EXPECT_EQ(ProbeLock(kSemaphore), LockProbe::Absent);
  EXPECT_EQ(CodeOf(RemoveLockedFile()), kOk);  // nothing left to remove
}

// Several processes start at one moment; exactly one wins, the others find the winner alive.
TEST_F(LockTest, OfRacingRunsExactlyOneGoesOn) {
  const struct {
    const char* what;
    bool staleFileFirst;
    std::function<char()> attempt;
    char win, loss;
  } races[] = {
      {"taking over one stale file", true,
       [] { return ProbeLetter(TakeOverStaleLock(kSemaphore)); }, 'S', 'H'},
      {"creating the file", false,
       [] { return !CreateLockedFile(kSemaphore) && HoldsLock() ? 'W' : 'L'; }, 'W', 'L'},
  };
  for (const auto& race : races) {
    if (race.staleFileFirst) test::WriteFile(Path("SEM/SKAV.BSY"), "");
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<Child> runs;
    for (int i = 0; i < 6; ++i) runs.push_back(Start(race.attempt, go[0], {go[1]}));
    close(go[1]);  // all start at once
    std::string letters;
    for (Child& run : runs) letters += ReadByte(run.report);
    for (Child& run : runs) Stop(run, SIGKILL);
    std::sort(letters.begin(), letters.end());
    std::string expected = std::string(1, race.win) + std::string(5, race.loss);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(letters, expected) << race.what;
    close(go[0]);
    unlink(Path("SEM/SKAV.BSY").c_str());
  }
}

// What is not a regular file is never opened, followed or locked, and a new file cannot be
// created in its place.
TEST_F(LockTest, WhatIsNoRegularFileIsNeverOpenedOrFollowed) {
  test::WriteFile(Path("TARGET"), "");
  const struct {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"a directory", [this] { test::MakeDirs(Path("SEM/SKAV.BSY")); }},
      {"a link to a stale file",
       [this] { ASSERT_EQ(symlink(Path("TARGET").c_str(), Path("SEM/SKAV.BSY").c_str()), 0); }},
      {"a link to nothing",
       [this] { ASSERT_EQ(symlink(Path("NOTHING").c_str(), Path("SEM/SKAV.BSY").c_str()), 0); }},
      {"a FIFO (an open would wait)",
       [this] { ASSERT_EQ(mkfifo(Path("SEM/SKAV.BSY").c_str(), 0644), 0); }},
  };
  for (const auto& c : cases) {
    c.make();
    EXPECT_EQ(ProbeLock(kSemaphore), LockProbe::NotARegularFile) << c.what;
    EXPECT_EQ(TakeOverStaleLock(kSemaphore), LockProbe::NotARegularFile) << c.what;
    EXPECT_FALSE(HoldsLock()) << c.what;
    EXPECT_EQ(CodeOf(CreateLockedFile(kSemaphore)), kFileExists) << c.what;
    EXPECT_FALSE(HoldsLock()) << c.what;
    EXPECT_FALSE(test::Exists(Path("NOTHING"))) << c.what;
    rmdir(Path("SEM/SKAV.BSY").c_str());
    unlink(Path("SEM/SKAV.BSY").c_str());
  }
  // The link's target was never locked: it is still free to take.
  EXPECT_EQ(TakeOverStaleLock("TARGET"), LockProbe::Stale);
}

TEST_F(LockTest, AFileThatCannotBeOpenedIsUnreadable) {
  test::WriteFile(Path("SEM/SKAV.BSY"), "");
  chmod(Path("SEM/SKAV.BSY").c_str(), 0);
  chmod(scratch.root.c_str(), 0755);
  Child prober = Start(
      [] {
        // Root opens any file: the prober gives up that right first.
        if (geteuid() == 0 && setuid(65534) != 0) return 'x';
        return ProbeLetter(ProbeLock(kSemaphore));
      });
  EXPECT_EQ(ReadByte(prober.report), 'U');
  Stop(prober, SIGKILL);
}

TEST_F(LockTest, WithoutLocksOnlyPresenceCounts) {
  test::RefuseLocks();
  EXPECT_EQ(CodeOf(CreateLockedFile(kSemaphore)), kOk);
  EXPECT_FALSE(HoldsLock());
  EXPECT_TRUE(test::Exists(Path("SEM/SKAV.BSY")));
  EXPECT_EQ(ProbeLock(kSemaphore), LockProbe::NoLocks);
  EXPECT_EQ(TakeOverStaleLock(kSemaphore), LockProbe::NoLocks);
  EXPECT_EQ(CodeOf(CreateLockedFile(kSemaphore)), kFileExists);
  EXPECT_EQ(CodeOf(RemoveLockedFile()), kOk);  // the file this run made goes at its end all the same
  EXPECT_FALSE(test::Exists(Path("SEM/SKAV.BSY")));
}

TEST_F(LockTest, TheCreationIsAChangeOfTheFileSystem) {
  // The file gets its name by a rename of the locked scratch file: the test hook refuses that.
  SetFaultRule(FaultRule{Change::Rename, kSemaphore, 1, kDiskFull});
  EXPECT_EQ(CodeOf(CreateLockedFile(kSemaphore)), kDiskFull);
  EXPECT_FALSE(test::Exists(Path("SEM/SKAV.BSY")));
  EXPECT_EQ(test::ListDir(Path("SEM")), std::vector<std::string>{});  // nor its scratch file
  EXPECT_EQ(CodeOf(CreateLockedFile("GONE\\SKAV.BSY")), kPathNotFound);
  long before = host.changes;
  EXPECT_EQ(CodeOf(CreateLockedFile(kSemaphore)), kOk);
  // Two changes: the file is made and locked under a scratch name, then given its name, so
  // that it never carries the name unlocked.
  EXPECT_EQ(host.changes - before, 2);
  EXPECT_EQ(host.lockFile, kSemaphore);
  EXPECT_TRUE(test::Exists(Path("SEM/SKAV.BSY")));
}

}  // namespace
}  // namespace skav::platform
