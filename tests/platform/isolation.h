// SPDX-License-Identifier: GPL-2.0-or-later
// Test helpers that need a process of their own: a small file system that fills up, a root that
// honours file modes like any other user, and a bound on calls that could hang.
#pragma once

#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace skav::test {

// Runs `body` in a forked child and returns the text it gives back ("<died>" when the child
// did not end normally). The child never returns into the test framework.
inline std::string InChild(const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return "<no pipe>";
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    alarm(60);  // a hang ends the child instead of the test run
    std::string text = body();
    for (size_t done = 0; done < text.size();) {
      ssize_t n = write(fds[1], text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "<died>";
}

// In a child: mounts a tmpfs of `size` (e.g. "16k") on directory `dir`, in a mount namespace of
// the child's own, so that nothing outlives it. False where the host does not allow it.
inline bool MountSmallDisk(const std::string& dir, const char* size) {
  if (unshare(CLONE_NEWNS) != 0) return false;
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  std::string options = std::string("size=") + size;
  return mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// In a child: root gives up passing over file modes, so that a read-only directory refuses it.
inline bool HonourFileModes() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
    data[cap / 32].effective &= ~(1u << (cap % 32));
  return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace skav::test
