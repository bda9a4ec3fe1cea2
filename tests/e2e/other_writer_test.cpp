// SPDX-License-Identifier: GPL-2.0-or-later
// A file that another user still writes, with DUP run by root, by root without CAP_LEASE, by a
// user of its own with CAP_LEASE (as the unit grants it) and without it: what each can see. The
// writer is user ftn (64000), the run's user nobody (65534).
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "e2e/mov_support.h"

namespace skav {
namespace {

constexpr uid_t kWriterUid = 64000;
constexpr uid_t kRunUid = 65534;
constexpr long kHour = 3600;

void SetAge(const std::string& path, long secondsAgo) {
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - secondsAgo;
  times[0].tv_nsec = times[1].tv_nsec = 0;
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

void BecomeUser(uid_t uid) {
  if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0) _exit(125);
}

// Keeps CAP_LEASE across setuid and execve, as AmbientCapabilities= does.
void BecomeUserWithLease(uid_t uid) {
  if (prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0) != 0) _exit(125);
  BecomeUser(uid);
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  data[0].permitted = data[0].effective = data[0].inheritable = 1u << CAP_LEASE;
  if (syscall(SYS_capset, &header, data) != 0) _exit(125);
  if (prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, CAP_LEASE, 0, 0) != 0) _exit(125);
}

// User ftn holds the file open for writing until stopped; `append`: it writes once more first
// and sets the modification time back, as a writer that hides its writes does.
struct OtherWriter {
  pid_t pid = -1;
  int stop = -1;

  OtherWriter(const std::string& path, bool append) {
    int ready[2], hold[2];
    if (pipe(ready) != 0 || pipe(hold) != 0) std::abort();
    pid = fork();
    if (pid == 0) {
      close(ready[0]);
      close(hold[1]);
      BecomeUser(kWriterUid);
      int fd = open(path.c_str(), O_WRONLY | O_APPEND);
      bool ok = fd >= 0 && (!append || write(fd, " part 2", 7) == 7);
      if (ok && append) SetAge(path, kHour);
      char c = ok ? 'y' : 'n';
      if (write(ready[1], &c, 1) != 1) _exit(1);
      if (read(hold[0], &c, 1) < 0) _exit(1);
      _exit(0);
    }
    close(ready[1]);
    close(hold[0]);
    char c = 0;
    if (read(ready[0], &c, 1) != 1 || c != 'y') ADD_FAILURE() << "the writer could not write";
    close(ready[0]);
    stop = hold[1];
  }
  ~OtherWriter() {
    close(stop);
    int status = 0;
    waitpid(pid, &status, 0);
  }
};

enum class RunAs { Root, RootWithoutLease, UserWithLease, User };

// build/skav DUP7 in the BBS directory as `who`: its exit status and standard output.
test::RunResult RunDupAs(const test::Bbs& bbs, RunAs who) {
  std::string out = bbs.Host(".dup-output");
  std::string skav = test::SkavForOtherUsers();
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(bbs.Host(bbs.runDir).c_str()) != 0) _exit(126);
    dup2(open("/dev/null", O_RDONLY), 0);
    dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    if (who == RunAs::RootWithoutLease) prctl(PR_CAPBSET_DROP, CAP_LEASE, 0, 0, 0);
    if (who == RunAs::UserWithLease) BecomeUserWithLease(kRunUid);
    if (who == RunAs::User) BecomeUser(kRunUid);
    std::string drive = "SKAV_DRIVE_C=" + bbs.Host("");
    std::string clock = "SKAV_CLOCK=" + bbs.clock;
    char* env[] = {drive.data(), clock.data(), const_cast<char*>("SKAV_PAUSE=0"),
                   const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
    char* args[] = {skav.data(), const_cast<char*>("DUP7"), nullptr};
    execve(skav.c_str(), args, env);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  test::RunResult result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.output = test::ReadFile(out);
  unlink(out.c_str());
  return result;
}

// The tree belongs to the run's user when `toTheUser` (else to root, whose runs then stay
// root), the inbound file to the writer.
void HandTreeOver(const test::Bbs& bbs, bool toTheUser) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(bbs.Host("")))
    if (toTheUser && lchown(entry.path().c_str(), kRunUid, kRunUid) != 0)
      ADD_FAILURE() << entry.path();
  if ((toTheUser && chown(bbs.Host("").c_str(), kRunUid, kRunUid) != 0) ||
      chmod(bbs.Host("").c_str(), 0755) != 0)
    ADD_FAILURE() << "cannot hand over " << bbs.Host("");
  if (chown(bbs.Host("BBS/IN/GROWING.ZIP").c_str(), kWriterUid, kWriterUid) != 0)
    ADD_FAILURE() << "cannot give the file to its writer";
}

// An idle writer (its last write an hour ago) is seen by whoever may take a lease on the file or
// read the writer's /proc/PID/fd: root, with or without CAP_LEASE, and another user with it.
// Another user without it sees nothing and moves the file (the limit the README names). A writer
// that set the modification time back after its last write is caught by the status-change time,
// by every user.
TEST(OtherWriter, WhatEachRunCanSee) {
  const std::string left = "GROWING.ZIP   * Left alone: GROWING.ZIP still arriving ";
  const struct {
    const char* what;
    RunAs who;
    bool hiddenWrite;
    bool usersTree;  // the tree is the user's (a root run then runs as that user)
    std::string line;  // the file's screen line, up to its seconds when it changed
  } cases[] = {
      {"root", RunAs::Root, false, false, left + "(open for writing)"},
      {"root without CAP_LEASE", RunAs::RootWithoutLease, false, false,
       left + "(open for writing)"},
      // Root becomes the tree's user and keeps CAP_LEASE alone.
      {"root on the user's tree", RunAs::Root, false, true, left + "(open for writing)"},
      {"a user with CAP_LEASE", RunAs::UserWithLease, false, true, left + "(open for writing)"},
      {"a user without CAP_LEASE", RunAs::User, false, true,
       "GROWING.ZIP   + Moving file to C:\\BBS\\HOLD\\GROWING.ZIP"},
      {"a user without CAP_LEASE, a hidden write", RunAs::User, true, true, left + "(changed "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::MovBbs bbs;
    bbs.WriteFile("BBS/IN/GROWING.ZIP", "part 1");
    SetAge(bbs.Host("BBS/IN/GROWING.ZIP"), kHour);
    HandTreeOver(bbs, c.usersTree);
    // The transfer began an hour ago: the inbound directory has not changed since. Else the
    // file's last status change (its owner's) is no later than the directory's last change, as
    // for a file that has just got its name there, however slow the machine.
    if (c.hiddenWrite) {
      SetAge(bbs.Host("BBS/IN"), kHour);
    } else {
      test::WriteFile(bbs.Host("BBS/IN/.renamed"), "");
      unlink(bbs.Host("BBS/IN/.renamed").c_str());
    }
    OtherWriter writer(bbs.Host("BBS/IN/GROWING.ZIP"), c.hiddenWrite);
    test::RunResult r = RunDupAs(bbs, c.who);
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<std::string> screen = test::ScreenLines(r.output);
    auto line = std::find_if(screen.begin(), screen.end(), [](const std::string& l) {
      return l.starts_with("GROWING.ZIP ");
    });
    ASSERT_NE(line, screen.end()) << r.output;
    EXPECT_TRUE(line->starts_with(c.line)) << *line;
    bool moved = c.line.find("Moving") != std::string::npos;
    EXPECT_EQ(bbs.Exists("BBS/IN/GROWING.ZIP"), !moved);
    EXPECT_EQ(bbs.Exists("BBS/HOLD/GROWING.ZIP"), moved);
  }
}

}  // namespace
}  // namespace skav
