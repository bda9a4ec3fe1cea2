// Runs of build/skav that a test watches while they work: started in the background in a
// scratch BBS, looked at, signalled, and waited for. Every wait is bounded only so that a broken
// program cannot hang the suite; none of the tests depends on how long anything takes.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "support/bbs.h"

namespace skav::test {

struct LiveRun {
  pid_t pid = -1;
  std::string outputFile;  // its standard output
  int status = -1;         // once finished: the exit status, 128 + signal when killed
};

// Starts build/skav as Bbs::Run would, but in the background. With `pausesLast`, SKAV_PAUSE is
// not set, so that every pause lasts its seconds (or until a stop signal ends it).
inline LiveRun StartRun(const Bbs& bbs, const std::vector<std::string>& arguments,
                        bool pausesLast, const std::vector<std::string>& extraEnv = {}) {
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
  run.pid = fork();
  if (run.pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    dup2(open("/dev/null", O_RDONLY), 0);
    dup2(open(run.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  return run;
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

// True while a process holds the flock of `hostPath` (looked at without keeping the lock).
inline bool LockHeld(const std::string& hostPath) {
  int fd = open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW);
  if (fd < 0) return false;
  bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
  close(fd);
  return held;
}

inline int Finish(LiveRun& run) {
  int status = 0;
  waitpid(run.pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run.status;
}

}  // namespace skav::test
