// SPDX-License-Identifier: GPL-2.0-or-later
// Two runs started at the same instant on one tree, as two mail sessions ending together start
// them: exactly one works at a time, the other takes the busy path (or, when the first is done
// before it gets there, works after it), and neither ever fails.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>

#include "support/bbs.h"

namespace skav {
namespace {

using test::ScreenLines;

constexpr int kInboundFiles = 30;

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

struct Started {
  int status = -1;
  std::string output;
};

// Starts both runs at once: each child waits on one pipe until the parent closes it, then
// becomes build/skav in C:\BBS.
std::array<Started, 2> StartTogether(const test::Bbs& bbs, const std::string& command) {
  std::vector<std::string> env = {"SKAV_DRIVE_C=" + bbs.scratch.root, "SKAV_PAUSE=0",
                                  "SKAV_CLOCK=" + bbs.clock, "PATH=/usr/bin:/bin"};
  std::vector<std::string> args = {SKAV_BINARY, command};
  int gate[2];
  EXPECT_EQ(pipe(gate), 0);
  std::array<pid_t, 2> pids{};
  for (int i = 0; i < 2; ++i) {
    std::string out = bbs.Host("out-" + std::to_string(i));
    pids[static_cast<size_t>(i)] = fork();
    if (pids[static_cast<size_t>(i)] == 0) {
      close(gate[1]);
      char byte;
      while (read(gate[0], &byte, 1) > 0) {
      }
      if (chdir(bbs.Host("BBS").c_str()) != 0) _exit(126);
      dup2(open("/dev/null", O_RDONLY), 0);
      dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
      execve(args[0].c_str(), Pointers(args).data(), Pointers(env).data());
      _exit(127);
    }
  }
  close(gate[0]);
  close(gate[1]);  // both go
  std::array<Started, 2> runs;
  for (size_t i = 0; i < 2; ++i) {
    int status = 0;
    waitpid(pids[i], &status, 0);
    runs[i].status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::string out = bbs.Host("out-" + std::to_string(i));
    runs[i].output = test::ReadFile(out);
    unlink(out.c_str());
  }
  return runs;
}

// The status of the busy path, whatever it is: a run started while this process holds the busy
// semaphore's lock, as a live run does.
int BusyStatus() {
  test::Bbs bbs;
  bbs.WriteFile("BBS/SEM/SKAV.BSY", "");
  int fd = open(bbs.Host("BBS/SEM/SKAV.BSY").c_str(), O_RDONLY);
  EXPECT_EQ(flock(fd, LOCK_EX), 0);
  test::RunResult r = bbs.Run({"DUP7"});
  close(fd);
  EXPECT_NE(r.output.find("C:\\BBS\\SEM\\SKAV.BSY detected..."), std::string::npos) << r.output;
  EXPECT_NE(r.status, 1);
  return r.status;
}

bool HasLine(const std::string& output, const std::string& line) {
  std::vector<std::string> lines = ScreenLines(output);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<size_t> Where(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<size_t> at;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].starts_with(prefix)) at.push_back(i);
  return at;
}

TEST(SimultaneousStarts, OneWorksTheOtherIsBusyNeverAFailure) {
  const int busyStatus = BusyStatus();
  for (int pair = 0; pair < 50; ++pair) {
    SCOPED_TRACE("pair " + std::to_string(pair));
    test::Bbs bbs;
    for (int f = 0; f < kInboundFiles; ++f) {
      char name[16];
      std::snprintf(name, sizeof name, "F%04d.PKT", f);
      bbs.WriteFile(std::string("BBS/IN/") + name, std::string("packet ") + name);
      test::SetTime(bbs.Host(std::string("BBS/IN/") + name), "02-12-1994 03:00");  // arrived
    }
    std::array<Started, 2> runs = StartTogether(bbs, "DUP7");
    int busy = 0;
    for (const Started& run : runs) {
      EXPECT_EQ(run.output.find("SKAV: "), std::string::npos) << run.output;
      EXPECT_EQ(run.output.find("Unable to get a verified lock"), std::string::npos) << run.output;
      EXPECT_EQ(run.output.find("is running somewhere"), std::string::npos) << run.output;
      if (HasLine(run.output, "C:\\BBS\\SEM\\SKAV.BSY detected...")) {
        ++busy;
        EXPECT_EQ(run.status, busyStatus) << run.output;
      } else {
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(HasLine(run.output, "Duplicate checking C:\\BBS\\IN\\*.*")) << run.output;
      }
    }
    EXPECT_LE(busy, 1);
    // The work was done exactly once: every file is in the hold directory with one record.
    EXPECT_EQ(test::ListDir(bbs.Host("BBS/IN")), std::vector<std::string>{});
    EXPECT_EQ(test::ListDir(bbs.Host("BBS/HOLD")).size(), static_cast<size_t>(kInboundFiles));
    EXPECT_EQ(bbs.FileLines("BBS/IDX/SKAV.IDX").size(), static_cast<size_t>(kInboundFiles));
    EXPECT_FALSE(bbs.Exists("BBS/SEM/SKAV.BSY"));
    // No scratch file of either run stays, and no run worked inside another's.
    EXPECT_EQ(test::ListDir(bbs.Host("BBS")),
              (std::vector<std::string>{"HOLD", "IDX", "IN", "LOGS", "SAFE", "SEM", "SKAV.CFG",
                                        "TOSS", "UNK"}));
    std::vector<std::string> log = bbs.LogLines();
    std::vector<size_t> ups = Where(log, "SKAV was fired up");
    std::vector<size_t> downs = Where(log, "SKAV down at");
    ASSERT_EQ(ups.size(), static_cast<size_t>(2 - busy));
    ASSERT_EQ(downs.size(), ups.size());
    if (busy == 0) {
      EXPECT_LT(downs[0], ups[1]);  // the second began after the first was done
    }
  }
}

}  // namespace
}  // namespace skav
