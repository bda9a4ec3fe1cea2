// SPDX-License-Identifier: GPL-2.0-or-later
#include "process_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace skav::bench {

namespace {

// The benchmark's ends of the two pipes. Both stay -1 until StartLauncher has succeeded, and
// RunProcess tests toLauncher to choose between the launcher and a direct Launch.
int toLauncher = -1;
int fromLauncher = -1;

// A pipe may take fewer bytes than asked, so the loop goes on from where the last write stopped.
bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A read of 0 means the other end is closed; the false it gives here is how ServeRuns learns that
// the benchmark has gone.
bool ReadAll(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    ssize_t n = read(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Sends a 32-bit count, then each text as a 32-bit length and its bytes: {"ls", "-l"} takes 4 + (4
// + 2) + (4 + 2) = 16 bytes. ReceiveTexts must read in the same order.
bool SendTexts(int fd, const std::vector<std::string>& texts) {
  uint32_t count = static_cast<uint32_t>(texts.size());
  if (!WriteAll(fd, &count, sizeof count)) return false;
  for (const std::string& text : texts) {
    uint32_t size = static_cast<uint32_t>(text.size());
    if (!WriteAll(fd, &size, sizeof size) || !WriteAll(fd, text.data(), size)) return false;
  }
  return true;
}

bool ReceiveTexts(int fd, std::vector<std::string>& texts) {
  uint32_t count = 0;
  if (!ReadAll(fd, &count, sizeof count)) return false;
  texts.assign(count, {});
  for (std::string& text : texts) {
    uint32_t size = 0;
    if (!ReadAll(fd, &size, sizeof size)) return false;
    text.resize(size);
    if (!ReadAll(fd, text.data(), size)) return false;
  }
  return true;
}

// The pointers borrow the strings' own buffers, so `texts` must outlive them unchanged. The final
// null ends the array, as exec requires.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The launcher's side: spawns and waits for the child, then reports.
ProcessRun Launch(std::vector<std::string> argv, std::vector<std::string> environment,
                  const std::string& dir) {
  ProcessRun run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  // posix_spawnp looks on the launcher's PATH: the child's environment has its own.
  std::vector<char*> args = Pointers(argv);
  std::vector<char*> env = Pointers(environment);
  pid_t pid = 0;
  double start = Now();
  int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // The run keeps its defaults here, so a status of -1 tells a failed start from an exit status.
  if (failed != 0) return run;
  int status = 0;
  struct rusage usage;
  std::memset(&usage, 0, sizeof usage);
  // wait4 gives the usage of this one child, where RUSAGE_CHILDREN would give the largest peak of
  // all children so far.
  wait4(pid, &status, 0, &usage);
  run.seconds = Now() - start;
  // Linux counts ru_maxrss in kilobytes: 51200 becomes 50.0.
  run.peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  // A child killed by SIGKILL (9) gives 137.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

[[noreturn]] void ServeRuns(int in, int out) {
  for (;;) {
    std::vector<std::string> argv, environment, dir;
    // _exit skips the exit handlers and stdio buffers inherited from the benchmark through fork.
    if (!ReceiveTexts(in, argv) || !ReceiveTexts(in, environment) || !ReceiveTexts(in, dir) ||
        argv.empty() || dir.size() != 1)
      _exit(0);
    ProcessRun run = Launch(argv, environment, dir[0]);
    if (!WriteAll(out, &run, sizeof run)) _exit(0);
  }
}

}  // namespace

void StartLauncher() {
  int requests[2];
  int replies[2];
  if (pipe(requests) != 0 || pipe(replies) != 0) return;
  pid_t pid = fork();
  if (pid < 0) return;
  if (pid == 0) {
    // While the launcher held this write end, its reads would never see the end of the requests.
    close(requests[1]);
    close(replies[0]);
    ServeRuns(requests[0], replies[1]);
  }
  close(requests[0]);
  close(replies[1]);
  toLauncher = requests[1];
  fromLauncher = replies[0];
}

ProcessRun RunProcess(const std::vector<std::string>& argv,
                      const std::vector<std::string>& environment, const std::string& dir) {
  if (toLauncher < 0) return Launch(argv, environment, dir);  // no launcher: peaks run high
  ProcessRun run;
  // ServeRuns expects this order, with the directory as a list of exactly one text. The reply is
  // the struct's raw bytes, which fits because both processes are the same program.
  if (!SendTexts(toLauncher, argv) || !SendTexts(toLauncher, environment) ||
      !SendTexts(toLauncher, {dir}) || !ReadAll(fromLauncher, &run, sizeof run))
    return ProcessRun{};
  return run;
}

std::string PathEntry() {
  const char* path = std::getenv("PATH");
  return std::string("PATH=") + (path ? path : "/usr/bin:/bin");
}

}  // namespace skav::bench
