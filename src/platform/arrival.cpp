// SPDX-License-Identifier: GPL-2.0-or-later
// Files still arriving: whether another process writes a file, and how long ago it last changed
// on the host's real clock. Neither follows a link, opens anything but a regular file, or waits.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/host_calls.h"
#include "platform/files_internal.h"
#include "platform/paths_internal.h"
#include "platform/platform.h"
#include "platform/state.h"
#include "platform/testing.h"

namespace skav::platform {

namespace {

// The regular file opened for reading, never through a link and never waiting (a FIFO would
// wait for a writer without O_NONBLOCK); -1 for anything else.
int OpenRegular(const std::string& hostPath, struct stat& st) {
  int fd = sys::open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  if (sys::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    sys::close(fd);
    return -1;
  }
  return fd;
}

enum class LeaseAnswer { NoWriter, Writer, Refused };

// The lease-break signal (SIGIO) would end the run: a writer that opens the file while the lease
// is held sends it. Nothing of the program uses SIGIO, so it is ignored once, for the whole run,
// before the first lease.
void IgnoreLeaseBreaks() {
  bool& ignored = OwnState<bool>(StatePart::Arrival);
  if (ignored) return;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sys::sigaction(SIGIO, &ignore, nullptr);
  ignored = true;
}

// A read lease is granted only while no descriptor anywhere has the file open for writing. It
// goes with the descriptor, which the caller closes at once; a writer that opens the file
// meanwhile waits only for that.
LeaseAnswer AskForLease(int fd) {
#ifdef F_SETLEASE
  IgnoreLeaseBreaks();
  int result = sys::fcntl(fd, F_SETLEASE, F_RDLCK);
  int err = errno;
  if (result == 0) return LeaseAnswer::NoWriter;
  return err == EAGAIN ? LeaseAnswer::Writer : LeaseAnswer::Refused;
#else
  (void)fd;
  return LeaseAnswer::Refused;
#endif
}

bool NotBefore(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
}

bool AllDigits(const char* text) {
  if (!*text) return false;
  for (; *text; ++text)
    if (*text < '0' || *text > '9') return false;
  return true;
}

// The access mode of an open descriptor, from the "flags:" line (octal) of its fdinfo.
bool DescriptorWrites(const std::string& fdinfoPath) {
  int fd = sys::open(fdinfoPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  char text[512];
  ssize_t n = sys::read(fd, text, sizeof text - 1);
  sys::close(fd);
  if (n <= 0) return false;
  text[n] = '\0';
  const char* flags = strstr(text, "flags:");
  if (!flags) return false;
  long mode = std::strtol(flags + 6, nullptr, 8);
  return (mode & O_ACCMODE) != O_RDONLY;
}

// One descriptor of another process: the same file (only names that end like it are looked at
// closer, so that the scan stays on /proc) open for writing.
bool DescriptorWritesFile(const std::string& procDir, const char* fdName, const struct stat& file,
                          const std::string& baseName) {
  std::string link = procDir + "/fd/" + fdName;
  char target[4096];
  ssize_t n = sys::readlink(link.c_str(), target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  std::string name = HostName(target);
  if (name != baseName && name != baseName + " (deleted)") return false;
  // The descriptor's link is followed on purpose: it leads to the open file itself.
  struct stat st;
  if (sys::fstatat(AT_FDCWD, link.c_str(), &st, 0) != 0 || st.st_dev != file.st_dev ||
      st.st_ino != file.st_ino)
    return false;
  return DescriptorWrites(procDir + "/fdinfo/" + fdName);
}

bool ProcessWritesFile(const std::string& procDir, const struct stat& file,
                       const std::string& baseName) {
  DIR* fds = sys::opendir((procDir + "/fd").c_str());
  if (!fds) return false;  // another user's process, or gone
  bool found = false;
  while (struct dirent* e = sys::readdir(fds))
    if (AllDigits(e->d_name) && DescriptorWritesFile(procDir, e->d_name, file, baseName)) {
      found = true;
      break;
    }
  sys::closedir(fds);
  return found;
}

bool ScanForWriters(const struct stat& file, const std::string& baseName) {
  DIR* proc = sys::opendir("/proc");
  if (!proc) return false;
  std::string self = std::to_string(sys::getpid());
  bool found = false;
  while (struct dirent* e = sys::readdir(proc))
    if (AllDigits(e->d_name) && e->d_name != self &&
        ProcessWritesFile(std::string("/proc/") + e->d_name, file, baseName)) {
      found = true;
      break;
    }
  sys::closedir(proc);
  return found;
}

double Seconds(const struct timespec& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A status change this long after the directory's own time is no part of the file's arrival
// there: the stamps of one rename, and a mailer's setting of the time just before or after it,
// lie closer together.
constexpr double kArrivalSlackSeconds = 1.0;

// When the file last changed: its modification time, or its status-change time when that is
// later and its directory does not explain it. A writer can set the modification time back
// after each write (the status-change time then still shows the write), but every file that got
// its name in a directory has a status change then, and files renamed into place, by a mailer
// or by SKAV itself, must not wait for that: a change up to the directory's time as its names
// were read (plus the slack) is taken for the arrival.
struct timespec LastChange(const struct stat& st, const std::string& hostDir) {
  if (!NotBefore(st.st_ctim, st.st_mtim)) return st.st_mtim;
  struct timespec listed {};
  if (DirectoryReadTime(hostDir, listed) &&
      Seconds(st.st_ctim) <= Seconds(listed) + kArrivalSlackSeconds)
    return st.st_mtim;
  return st.st_ctim;
}

}  // namespace

ArrivalFacts LookAtArrival(std::string_view dosPath) {
  ArrivalFacts facts;
  LastComponent last;
  HostPath p = ResolvePath(dosPath, last);
  if (p.error != kOk || !p.exists) return facts;
  // The lookup's own lstat already tells a link, a FIFO or a device: nothing to open then.
  if (last.known && !S_ISREG(last.st.st_mode)) return facts;
  struct stat st;
  int fd = OpenRegular(p.host, st);
  if (fd < 0) return facts;
  LeaseAnswer answer = AskForLease(fd);
  sys::close(fd);
  KeepLook(dosPath, p, st);  // the rename that follows needs no look of its own
  facts.file = InfoOf(st);
  facts.ownedByRun = st.st_uid == EffectiveUser();
  if (!p.alias.empty()) facts.aliasedHostName = HostName(p.host);
  facts.openForWriting = answer == LeaseAnswer::Refused ? ScanForWriters(st, HostName(p.host))
                                                        : answer == LeaseAnswer::Writer;
  struct timespec now {};
  sys::clockGettime(CLOCK_REALTIME, &now);
  struct timespec changed = LastChange(st, HostDirectory(p.host));
  facts.secondsSinceModified = static_cast<double>(now.tv_sec - changed.tv_sec) +
                               static_cast<double>(now.tv_nsec - changed.tv_nsec) / 1e9;
  return facts;
}

bool IsOpenForWriting(std::string_view dosPath) { return LookAtArrival(dosPath).openForWriting; }

bool FoundOpenForWriting(std::string_view dosPath) {
  HostPath p = ResolvePath(dosPath);
  if (p.error != kOk) return false;
  struct stat st;
  int fd = OpenRegular(p.host, st);
  if (fd < 0) return false;
  sys::close(fd);
  return ScanForWriters(st, HostName(p.host));
}

bool SecondsSinceModified(std::string_view dosPath, double& seconds) {
  ArrivalFacts facts = LookAtArrival(dosPath);
  seconds = facts.secondsSinceModified;
  return facts.file.exists;
}

}  // namespace skav::platform
