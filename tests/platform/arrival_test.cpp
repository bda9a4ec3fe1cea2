// SPDX-License-Identifier: GPL-2.0-or-later
// Whether another process writes a file, and how long ago a file changed on the real clock:
// regular files only, never through a link, never waiting.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/platform.h"
#include "platform/testing.h"
#include "support/support.h"

namespace skav {
namespace {

// A child process that opens a file (flags -1: opens nothing) and holds it until stopped.
struct Holder {
  pid_t pid = -1;
  int stop = -1;

  Holder(const std::string& path, int flags) {
    int ready[2], hold[2];
    if (pipe(ready) != 0 || pipe(hold) != 0) std::abort();
    pid = fork();
    if (pid == 0) {
      close(ready[0]);
      close(hold[1]);  // the parent's end alone keeps the holder waiting
      int fd = flags < 0 ? 0 : open(path.c_str(), flags);
      char c = fd >= 0 ? 'y' : 'n';
      if (write(ready[1], &c, 1) != 1) _exit(1);
      if (read(hold[0], &c, 1) < 0) _exit(1);
      _exit(0);
    }
    close(ready[1]);
    close(hold[0]);
    char c = 0;
    if (read(ready[0], &c, 1) != 1 || c != 'y')
      ADD_FAILURE() << "the holder could not open " << path;
    close(ready[0]);
    stop = hold[1];
  }
  ~Holder() {
    close(stop);
    int status = 0;
    waitpid(pid, &status, 0);
  }
};

using ArrivalPlatform = test::PlatformTest;

TEST_F(ArrivalPlatform, AnotherProcessWritingIsSeenByLeaseAndByProc) {
  test::WriteFile(Path("FILE.ZIP"), "data");
  const struct {
    const char* what;
    int flags;
    bool writing;
  } cases[] = {
      {"open for writing", O_WRONLY, true},
      {"open for reading and writing", O_RDWR | O_APPEND, true},
      {"open for reading", O_RDONLY, false},
      {"not open", -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Holder holder(Path("FILE.ZIP"), c.flags);
    EXPECT_EQ(platform::IsOpenForWriting("C:\\FILE.ZIP"), c.writing);
    EXPECT_EQ(platform::IsOpenForWriting("c:\\file.zip"), c.writing);
    EXPECT_EQ(platform::FoundOpenForWriting("C:\\FILE.ZIP"), c.writing);
  }
}

TEST_F(ArrivalPlatform, OnlyRegularFilesAreLookedAt) {
  test::WriteFile(Path("TARGET.ZIP"), "data");
  ASSERT_EQ(symlink(Path("TARGET.ZIP").c_str(), Path("LINK.ZIP").c_str()), 0);
  ASSERT_EQ(mkfifo(Path("PIPE.ZIP").c_str(), 0644), 0);
  test::MakeDirs(Path("DIR.ZIP"));
  Holder holder(Path("TARGET.ZIP"), O_WRONLY);
  ASSERT_TRUE(platform::IsOpenForWriting("C:\\TARGET.ZIP"));
  for (const char* name : {"C:\\LINK.ZIP", "C:\\PIPE.ZIP", "C:\\DIR.ZIP", "C:\\MISSING.ZIP"}) {
    SCOPED_TRACE(name);
    double seconds = 0;
    EXPECT_FALSE(platform::IsOpenForWriting(name));  // a FIFO without a writer: no wait
    EXPECT_FALSE(platform::FoundOpenForWriting(name));
    EXPECT_FALSE(platform::SecondsSinceModified(name, seconds));
  }
}

// The arrival look serves the rename that follows it; a change of the program's own in between
// (here a delete) ends it, so that what another process put there since (a link) is looked at
// afresh and refused.
TEST_F(ArrivalPlatform, TheLookServesTheNextRenameUntilTheProgramChangesAName) {
  test::MakeDirs(Path("TOSS"));
  test::WriteFile(Path("A.ZIP"), "a");
  test::WriteFile(Path("B.ZIP"), "b");
  test::WriteFile(Path("ELSEWHERE"), "e");
  EXPECT_TRUE(platform::LookAtArrival("C:\\A.ZIP").file.exists);
  EXPECT_EQ(platform::RenameFile("C:\\A.ZIP", "C:\\TOSS\\A.ZIP"), std::nullopt);
  EXPECT_TRUE(platform::LookAtArrival("C:\\B.ZIP").file.exists);
  EXPECT_EQ(platform::DeleteFile("C:\\B.ZIP"), std::nullopt);
  ASSERT_EQ(symlink(Path("ELSEWHERE").c_str(), Path("B.ZIP").c_str()), 0);
  EXPECT_EQ(platform::CodeOf(platform::RenameFile("C:\\B.ZIP", "C:\\TOSS\\B.ZIP")),
            platform::kAccessError);
  EXPECT_EQ(test::ListDir(Path("TOSS")), std::vector<std::string>{"A.ZIP"});
}

TEST_F(ArrivalPlatform, SecondsSinceModifiedRunOnTheRealClock) {
  InitWith({"SKAV_CLOCK=02-12-1994 21:05:09"});
  const struct {
    long secondsAgo;
    double least, below;  // a loaded machine adds some
  } cases[] = {{100, 100, 160}, {-100, -100, -40}, {0, 0, 60}};
  for (const auto& c : cases) {
    test::WriteFile(Path("FILE.ZIP"), "data");
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - c.secondsAgo;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    utimensat(AT_FDCWD, Path("FILE.ZIP").c_str(), times, 0);
    double seconds = -1e9;
    ASSERT_TRUE(platform::SecondsSinceModified("C:\\FILE.ZIP", seconds));
    EXPECT_GE(seconds, c.least) << c.secondsAgo;
    EXPECT_LT(seconds, c.below) << c.secondsAgo;
  }
}

// The time of the last change is the modification time, or the status-change time where the
// file's directory does not explain it: set back an hour, the directory leaves a write hidden by
// a reset modification time in view, while a file renamed into place (or created) with an old
// time is as old as that time. A directory watched before the run's own changes keeps its time.
TEST_F(ArrivalPlatform, AStatusChangeTheDirectoryDoesNotExplainIsAChange) {
  auto setBack = [](const std::string& path, long seconds) {
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - seconds;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    utimensat(AT_FDCWD, path.c_str(), times, 0);
  };
  const struct {
    const char* what;
    bool renamedIn;        // else written in place an hour after the directory's last change
    bool ownChangeBefore;  // the run created and deleted a file there after watching it
    bool recent;
  } cases[] = {
      {"a hidden write", false, false, true},
      {"a hidden write after the run's own change", false, true, true},
      {"renamed into place", true, false, false},
      {"renamed into place, then the run's own change", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(Path("IN"));
    test::MakeDirs(Path("IN"));
    test::MakeDirs(Path("MAIL"));
    test::WriteFile(c.renamedIn ? Path("MAIL/FILE.ZIP") : Path("IN/FILE.ZIP"), "part 1");
    setBack(c.renamedIn ? Path("MAIL/FILE.ZIP") : Path("IN/FILE.ZIP"), 7200);
    if (c.renamedIn)
      ASSERT_EQ(rename(Path("MAIL/FILE.ZIP").c_str(), Path("IN/FILE.ZIP").c_str()), 0);
    else
      setBack(Path("IN"), 7200);
    InitWith({});
    platform::WatchDirectory("C:\\IN\\");
    if (c.ownChangeBefore) {
      std::string testFile;
      ASSERT_EQ(platform::CodeOf(platform::CreateScratchFile("C:\\IN\\SKAV.TMP", testFile)), platform::kOk);
      ASSERT_EQ(platform::CodeOf(platform::DeleteFile(testFile)), platform::kOk);
    }
    if (!c.renamedIn) {
      std::ofstream(Path("IN/FILE.ZIP"), std::ios::app) << " part 2";
      setBack(Path("IN/FILE.ZIP"), 7200);
    }
    double seconds = -1;
    ASSERT_TRUE(platform::SecondsSinceModified("C:\\IN\\FILE.ZIP", seconds));
    if (c.recent)
      EXPECT_LT(seconds, 600);
    else
      EXPECT_GE(seconds, 7200);
  }
}

}  // namespace
}  // namespace skav
