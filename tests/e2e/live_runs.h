// SPDX-License-Identifier: GPL-2.0-or-later
// Runs of build/skav that a test watches while they work: started in the background in a
// scratch BBS, looked at, signalled, and waited for. Every wait is bounded only so that a broken
// program cannot hang the suite; none of the tests depends on how long anything takes.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <chrono>
#include <functional>
#include <thread>

#include "support/bbs.h"

namespace skav::test {

struct LiveRun {
  pid_t pid = -1;
  std::string outputFile;  // its standard output, unless it goes to a pipe
  int pipe = -1;           // the pipe's reading end
  int status = -1;         // once finished: the exit status, 128 + signal when killed
};

// Starts build/skav as Bbs::Run would, but in the background. With `pausesLast`, SKAV_PAUSE is
// not set, so that every pause lasts its seconds (or until a stop signal ends it). With
// `smallPipe`, standard output is a pipe of one page that nobody reads until the test does: the
// run then stops in its first write that does not fit, wherever that is, until the test reads.
inline LiveRun StartRun(const Bbs& bbs, const std::vector<std::string>& arguments,
                        bool pausesLast, const std::vector<std::string>& extraEnv = {},
                        bool smallPipe = false) {
  std::vector<std::string> env = {"SKAV_DRIVE_C=" + bbs.scratch.root, "SKAV_CLOCK=" + bbs.clock,
                                  "PATH=/usr/bin:/bin"};
  if (!pausesLast) env.push_back("SKAV_PAUSE=0");
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<std::string> args = {SKAV_BINARY};
  args.insert(args.end(), arguments.begin(), arguments.end());
  LiveRun run;
  static int serial = 0;
  run.outputFile = bbs.Host(".live-output-" + std::to_string(++serial));
  std::string dir = bbs.Host(bbs.runDir);
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  int ends[2] = {-1, -1};
  if (smallPipe) {
    if (::pipe(ends) != 0) return run;
    fcntl(ends[1], F_SETPIPE_SZ, 4096);
  }
  run.pid = fork();
  if (run.pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    dup2(open("/dev/null", O_RDONLY), 0);
    if (smallPipe) {
      dup2(ends[1], 1);
      close(ends[0]);
      close(ends[1]);
    } else {
      dup2(open(run.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (smallPipe) {
    close(ends[1]);
    run.pipe = ends[0];
  }
  return run;
}

// Everything the run writes to its pipe until it closes it (at its end).
inline std::string ReadPipeToEnd(LiveRun& run) {
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(run.pipe, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(run.pipe);
  run.pipe = -1;
  return text;
}

// Waits until `condition` holds; false when it never did (the test then fails on its own terms).
inline bool WaitUntil(const std::function<bool()>& condition, int boundSeconds = 120) {
  auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(boundSeconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > bound) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

inline std::string OutputSoFar(const LiveRun& run) { return ReadFile(run.outputFile); }

// True while a process holds a flock on `hostPath`, as /proc/locks tells. Only looked at: taking
// the lock for a moment would stand in the way of a run that is just locking its new file.
inline bool LockHeld(const std::string& hostPath) {
  struct stat st;
  if (lstat(hostPath.c_str(), &st) != 0) return false;
  char id[64];
  std::snprintf(id, sizeof id, "%02x:%02x:%lu ", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long>(st.st_ino));
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line))
    if (line.find("FLOCK") != std::string::npos && line.find(id) != std::string::npos) return true;
  return false;
}

// Holds the flock of an existing file for its lifetime, as a live run holds the semaphore's.
struct LockHolder {
  int fd = -1;
  explicit LockHolder(const std::string& hostPath) {
    fd = open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      fd = -1;
    }
  }
  ~LockHolder() {
    if (fd >= 0) close(fd);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
};

// The system log of a DUP5 run in the scratch BBS (typed "DUP") that moved `moved` into
// C:\BBS\HOLD\: `first` right after the header, `last` right before the footer.
inline std::vector<std::string> DupRunLog(const std::vector<std::string>& first,
                                          const std::vector<std::string>& moved,
                                          const std::vector<std::string>& last) {
  std::vector<std::string> log = {"SKAV was fired up on Saturday 02-12-1994 at 21:05:09", " ",
                                  " Using configuration file SKAV.CFG", " Command line = SKAV DUP",
                                  " "};
  log.insert(log.end(), first.begin(), first.end());
  log.insert(log.end(), {" Deleting C:\\BBS\\IDX\\SKAV.IDX entries over 5 days old.",
                         " Duplicate checking C:\\BBS\\IN\\*.*",
                         " Using C:\\BBS\\IDX\\SKAV.IDX", " "});
  for (const std::string& name : moved) log.push_back("  + Moving file to C:\\BBS\\HOLD\\" + name);
  std::string count = "  " + std::to_string(moved.size());
  count.resize(15, ' ');
  log.insert(log.end(), {" ", count + "File(s) New", "  0            File(s) Duplicated",
                         "  0            File(s) Changed",
                         "  0            File(s) Overwrites Stopped !"});
  log.insert(log.end(), last.begin(), last.end());
  log.insert(log.end(), {" ", "SKAV down at 21:05:09", std::string(78, '-') + " "});
  return log;
}

inline int Finish(LiveRun& run) {
  int status = 0;
  waitpid(run.pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run.status;
}

}  // namespace skav::test
