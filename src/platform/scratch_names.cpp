// SPDX-License-Identifier: GPL-2.0-or-later
// Scratch names: their random part, their one pattern, and the removal of those that runs now
// gone left behind (a killed run never removes its own).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>

#include "platform/files_internal.h"
#include "platform/host_calls.h"
#include "platform/paths_internal.h"
#include "platform/platform.h"

namespace skav::platform {

namespace {

// Eight random bytes: getrandom without waiting (a run at boot must not block on the entropy
// pool), else /dev/urandom, which never blocks.
bool RandomBytes(unsigned char (&bytes)[8]) {
  ssize_t got = -1;
  do {
    got = sys::getrandom(bytes, sizeof bytes, GRND_NONBLOCK);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof bytes)) return true;
  int fd = sys::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < sizeof bytes) {
    ssize_t n = sys::read(fd, bytes + done, sizeof bytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  sys::close(fd);
  return done == sizeof bytes;
}


// No process of this pid lives on this host (another user's answers EPERM: it lives).
bool RunGone(long pid) { return sys::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

// On a file system shared by hosts, a scratch file is another host's run's until it has been
// left unchanged for longer than any run lasts.
constexpr std::time_t kSharedScratchAge = 24 * 60 * 60;

bool UnchangedFor(const struct stat& st, std::time_t seconds) {
  std::time_t now = sys::time();
  return now - st.st_mtim.tv_sec >= seconds && now - st.st_ctim.tv_sec >= seconds;
}

// A scratch file that may go: a regular file of the run's user whose run is gone.
bool LeftByGoneRun(const std::string& hostPath, const char* name, bool shared) {
  long pid = ScratchNamePid(name);
  if (pid <= 0 || pid == sys::getpid() || !RunGone(pid)) return false;
  struct stat st;
  if (sys::lstat(hostPath.c_str(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode) || st.st_uid != EffectiveUser()) return false;
  return !shared || UnchangedFor(st, kSharedScratchAge);
}

}  // namespace

bool SharedByHosts(int fd) { return SharedByHosts(Calls(), fd); }

bool SharedByHosts(const HostCalls& calls, int fd) {
  struct statfs fs;
  if (calls.fstatfs(calls, fd, &fs) != 0) return true;  // unknown: the careful answer
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x564CUL:      // NCP
    case 0x73757245UL:  // Coda
    case 0x5346414FUL:  // AFS
    case 0x6B414653UL:  // kAFS
    case 0x00C36400UL:  // Ceph
    case 0x01021997UL:  // 9P
    case 0x65735546UL:  // FUSE (sshfs and the like)
    case 0x0BD00BD0UL:  // Lustre
    case 0x01161970UL:  // GFS2
    case 0x7461636FUL:  // OCFS2
    case 0x47504653UL:  // GPFS
      return true;
    default:
      return false;
  }
}

std::string RandomHex16() {
  unsigned char bytes[8] = {};
  if (!RandomBytes(bytes)) {
    // No random source at all: the clock and the pid still vary; exclusive creation keeps
    // every name safe, only less hard to guess.
    struct timespec now {};
    sys::clockGettime(CLOCK_REALTIME, &now);
    unsigned long long mixed = static_cast<unsigned long long>(now.tv_nsec) * 0x9E3779B97F4A7C15ULL ^
                               static_cast<unsigned long long>(now.tv_sec) << 20 ^
                               static_cast<unsigned long long>(sys::getpid());
    for (unsigned char& byte : bytes) {
      byte = static_cast<unsigned char>(mixed);
      mixed >>= 8;
    }
  }
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

long ScratchNamePid(std::string_view name) {
  if (name.substr(0, kScratchPrefix.size()) != kScratchPrefix) return 0;
  name.remove_prefix(kScratchPrefix.size());
  size_t digits = 0;
  long pid = 0;
  while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') {
    if (digits == 0 && name[0] == '0') return 0;
    if (pid > (INT_MAX - (name[digits] - '0')) / 10) return 0;
    pid = pid * 10 + (name[digits] - '0');
    ++digits;
  }
  if (digits == 0 || digits >= name.size() || name[digits] != '-') return 0;
  std::string_view rest = name.substr(digits + 1);
  if (rest.size() != 16 + kScratchSuffix.size() || rest.substr(16) != kScratchSuffix) return 0;
  for (char c : rest.substr(0, 16))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return 0;
  return pid;
}

std::vector<std::string> RemoveGoneRunsScratch(std::string_view dosDirectory) {
  std::vector<std::string> removed;
  std::string hostDirectory = ".";
  if (!dosDirectory.empty()) {
    HostPath directory = ResolvePath(dosDirectory);
    if (directory.error != kOk || !directory.exists) return removed;
    hostDirectory = directory.host;
  }
  int dirFd = sys::open(hostDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return removed;
  bool shared = SharedByHosts(dirFd);
  sys::close(dirFd);
  // By path, as every change goes (the table's layers see each delete).
  DIR* dir = sys::opendir(hostDirectory.c_str());
  if (dir == nullptr) return removed;
  std::string prefix = hostDirectory == "/" ? std::string("/") : hostDirectory + "/";
  while (struct dirent* entry = sys::readdir(dir)) {
    std::string hostPath = prefix + entry->d_name;
    if (!LeftByGoneRun(hostPath, entry->d_name, shared)) continue;
    if (sys::unlink(hostPath.c_str()) != 0) continue;
    removed.push_back(std::string(dosDirectory) + entry->d_name);
  }
  sys::closedir(dir);
  return removed;
}

}  // namespace skav::platform
