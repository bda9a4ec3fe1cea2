// SPDX-License-Identifier: GPL-2.0-or-later
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <limits>
#include <new>

#include "platform/host_calls.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "support/host_doubles.h"
#include "support/support.h"

namespace skav::platform {
namespace {

class HostTest : public test::PlatformTest {};

TEST_F(HostTest, KeysPressedDuringChosenPauses) {
  InitWith({"SKAV_KEYS=2, 4"});
  Pause(1);
  EXPECT_FALSE(TakeKey());
  Pause(1);  // the second pause: a key is pressed and stays waiting
  EXPECT_TRUE(TakeKey());
  EXPECT_FALSE(TakeKey());
  Pause(1);
  Pause(1);
  Pause(1);  // a waiting key ends this pause at once and is still there
  EXPECT_TRUE(TakeKey());
  EXPECT_EQ(host.pauses, 5);
}

TEST_F(HostTest, FaultRuleRefusesTheChangeItNames) {
  test::MakeDirs(Path("SAFE"));
  test::MakeDirs(Path("SAFEKEEP"));
  const struct {
    FaultRule rule;
    bool refusedFirst;   // the rename of A.TXT into SAFE\A.TXT
    bool refusedSecond;  // then that of B.TXT into SAFE\B.TXT
  } cases[] = {
      {{Change::Rename, "C:\\SAFE\\", 1, kDiskFull}, true, false},   // the next into the directory
      {{Change::Rename, "C:\\SAFE\\", 2, kDiskFull}, false, true},   // the second
      {{Change::Rename, "SAFE\\B.TXT", 1, kDiskFull}, false, true},  // one file
      {{Change::Rename, "", 1, kDiskFull}, true, false},             // any file
      {{Change::Rename, "C:\\SAFEKEEP\\", 1, kDiskFull}, false, false},
      {{Change::Rename, "C:\\SAFE", 1, kDiskFull}, false, false},  // the directory itself
      {{Change::Delete, "C:\\SAFE\\", 1, kDiskFull}, false, false},
      {{Change::Create, "C:\\SAFE\\", 1, kDiskFull}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule.path + " " + std::to_string(c.rule.nth));
    for (const char* name : {"A.TXT", "B.TXT"}) {
      std::remove(Path(std::string("SAFE/") + name).c_str());
      test::WriteFile(Path(name), name);
    }
    SetFaultRule(c.rule);
    EXPECT_EQ(CodeOf(RenameFile("A.TXT", "SAFE\\A.TXT")), c.refusedFirst ? kDiskFull : kOk);
    EXPECT_EQ(CodeOf(RenameFile("B.TXT", "SAFE\\B.TXT")), c.refusedSecond ? kDiskFull : kOk);
    EXPECT_EQ(FaultRuleWaiting(), !c.refusedFirst && !c.refusedSecond);
    ClearFaultRule();
  }
}

TEST_F(HostTest, EachSetUpStartsFromAFreshState) {
  // What one run (or test) leaves behind: a rule still waiting, a power cut watched for, a
  // finished run with a signal pending, a written screen, a line shown once.
  SetFaultRule(FaultRule{Change::Create, "", 5, kDiskFull});
  WatchForPowerCut({});
  LetRunFinish();
  host.pendingSignal = SIGTERM;
  PrintLine("first run");
  Beep();
  PrintLineOnce("SKAV banner");
  InitWith({});
  EXPECT_FALSE(FaultRuleWaiting());
  EXPECT_EQ(host.calls->below->below, host.base);  // the change and names layers, no power cut
  EXPECT_EQ(PendingSignal(), 0);
  host.pendingSignal = SIGTERM;
  EXPECT_THROW(StopIfSignalled(), RunSignalled);
  EXPECT_EQ(ScreenRow(1), "");
  EXPECT_EQ(ScreenBeeps(), 0);
  host.writeOutput = true;
  test::CaptureStandardOutput();
  PrintLineOnce("SKAV banner");
  FinishRun(0);
  EXPECT_EQ(test::CapturedOutput(), "SKAV banner\n");
}

TEST_F(HostTest, FixedClock) {
  InitWith({"SKAV_CLOCK=02-12-1994 14:05:09"});
  EXPECT_EQ(DateText(), "02-12-1994");
  EXPECT_EQ(TimeText(), "14:05:09");
  for (const char* bad : {"2-12-1994 14:05:09", "02-12-1994", "13-01-1994 00:00:00",
                          "02-12-1994 24:00:00", "02/12/1994 14:05:09"}) {
    std::string date, time;
    EXPECT_FALSE(ParseClockSetting(bad, date, time)) << bad;
  }
  InitWith({"SKAV_CLOCK=junk"});  // a malformed setting leaves the system clock
  EXPECT_EQ(DateText().size(), 10u);
  EXPECT_EQ(TimeText()[2], ':');
}

TEST_F(HostTest, ChildEnvironment) {
  SetChildVariable("DIRCMD", "/O/P");
  std::string value;
  ASSERT_TRUE(ChildVariable("DIRCMD", value));
  EXPECT_EQ(value, "/O/P");
  bool seen = false;
  for (const std::string& e : EnvironmentEntries()) seen |= e == "DIRCMD=/O/P";
  EXPECT_TRUE(seen);
  RemoveChildVariable("DIRCMD");
  EXPECT_FALSE(ChildVariable("DIRCMD", value));
}

TEST_F(HostTest, HostSettingsAreRead) {
  InitWith({"SKAV_DRIVE_d=/srv/bbs/", "SKAV_DOSVER=4DOS 4.01", "SKAV_SCREEN=S.TXT",
            "SKAV_CRASH_AT=12"});
  EXPECT_EQ(host.settings.driveRoot['D' - 'A'], "/srv/bbs");
  EXPECT_EQ(host.settings.dosVersion, "4DOS 4.01");
  EXPECT_EQ(DirPrintLayout(), "450");
  EXPECT_EQ(host.settings.screenFile, "S.TXT");
  EXPECT_EQ(host.settings.crashAt, 12);
  EXPECT_TRUE(host.settings.pausesOff);
}

using test::ReadByte;
using test::WriteByte;

// The exit status of `pid`, waiting at most a minute; the child is killed when it has not ended.
int ExitStatus(pid_t pid) {
  int status = 0;
  for (int tries = 0; tries < 6000; ++tries) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -2;
}

// A child that takes a stop signal during a ten-minute pause, then a second signal: the pause
// ends early, the first signal stays the one recorded, the safe point throws for it once, and a
// later pause ends at once. It exits with the number it recorded.
TEST(StopSignals, EndAPauseAndAreRecorded) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      InitHost({}, false);  // pauses last their seconds
      CatchStopSignals();
      WriteByte(toParent[1], 'r');
      Pause(600);
      int first = PendingSignal();
      bool thrownOnce = false;
      try {
        StopIfSignalled();
      } catch (const RunSignalled& end) {
        thrownOnce = end.signal == first;
      }
      try {
        StopIfSignalled();
      } catch (const RunSignalled&) {
        thrownOnce = false;
      }
      WriteByte(toParent[1], 'p');
      ReadByte(toChild[0]);  // the second signal has come
      Pause(600);
      _exit(thrownOnce && PendingSignal() == first ? first : 100);
    }
    EXPECT_EQ(ReadByte(toParent[0]), 'r');
    kill(pid, sig);
    EXPECT_EQ(ReadByte(toParent[0]), 'p') << sig;
    kill(pid, sig == SIGINT ? SIGTERM : SIGINT);
    WriteByte(toChild[1], 'k');
    EXPECT_EQ(ExitStatus(pid), sig);
    EXPECT_EQ(SignalStatus(sig), 128 + sig);
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
  }
}

TEST(StopSignals, NoSafePointThrowsOnceTheRunFinishes) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    InitHost({}, false);
    CatchStopSignals();
    StopIfSignalled();  // nothing pending: returns
    LetRunFinish();
    raise(SIGTERM);
    try {
      StopIfSignalled();
    } catch (const RunSignalled&) {
      _exit(100);
    }
    _exit(PendingSignal());
  }
  EXPECT_EQ(ExitStatus(pid), SIGTERM);
}

// The final screen goes whole to SKAV_SCREEN; a FIFO there that nobody reads never holds the
// end of the run (it would wait for ever for a reader).
TEST_F(HostTest, TheScreenDumpNeverWaitsOnAFifo) {
  test::ScratchDir dir;
  PrintLine("SKAV down at 21:05...");
  host.settings.screenFile = dir / "SCREEN.TXT";
  EXPECT_EQ(FinishRun(3), 3);
  EXPECT_EQ(test::ReadFile(dir / "SCREEN.TXT"), ScreenDump());

  ASSERT_EQ(mkfifo((dir / "FIFO").c_str(), 0600), 0);
  host.settings.screenFile = dir / "FIFO";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(FinishRun(5));
  EXPECT_EQ(ExitStatus(child), 5);
}

// An allocation that fails gives the reserve back and throws std::bad_alloc; what catches it
// has a failure line to show. (AddressSanitizer's allocator ends the process on such a request
// instead of failing it, so there the handler is called as operator new would call it.)
TEST_F(HostTest, OutOfMemoryEndsWithAFailureLine) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr bool kRealAllocation = false;
#else
  constexpr bool kRealAllocation = true;
#endif
  ASSERT_NE(std::get_new_handler(), nullptr);
  if (kRealAllocation) {
    volatile size_t huge = std::numeric_limits<size_t>::max() / 2;
    EXPECT_THROW(::operator delete(::operator new(huge)), std::bad_alloc);
  } else {
    EXPECT_THROW(std::get_new_handler()(), std::bad_alloc);
  }
  EXPECT_EQ(std::get_new_handler(), nullptr);  // the reserve is spent: the next one throws at once
  EXPECT_EQ(FailureLine(OutOfMemoryFailure()), "SKAV: Out of memory (7)");
  InitWith({});
  EXPECT_NE(std::get_new_handler(), nullptr);
}

}  // namespace
}  // namespace skav::platform
