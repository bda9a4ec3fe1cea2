// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/support.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#ifdef __linux__
#include <linux/capability.h>
#include <sys/prctl.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/host_calls.h"
#include "platform/platform.h"

namespace skav::test {

namespace {

// Uses lstat, so a symbolic link is unlinked itself and its target is left alone. A path that does
// not exist is passed over quietly.
void RemoveTree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    // A test may have taken away the rights on a directory. Without them ListDir could come back
    // empty or the entries could not be removed, and rmdir would then fail on a full directory.
    chmod(path.c_str(), 0755);
    for (const std::string& name : ListDir(path)) RemoveTree(path + "/" + name);
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

}  // namespace

ScratchDir::ScratchDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/skav-test-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable buffer that ends in a null
  // character.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) std::abort();
  char resolved[4096];
  // With symbolic links resolved, root has the same form that getcwd gives after a chdir into it.
  root = realpath(buffer.data(), resolved) ? resolved : buffer.data();
}

ScratchDir::~ScratchDir() { RemoveTree(root); }

namespace {

// Checks each directory above the file, then the file itself: for /a/b/skav that is /a, /a/b and
// /a/b/skav. The search starts at 1 to skip the leading slash, so the path has to be absolute.
bool OthersMayRun(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    struct stat st;
    if (stat(path.substr(0, slash).c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && (st.st_mode & S_IXOTH) != 0;
}

// Kept outside the function because an atexit handler takes no arguments; it stays empty when no
// copy was made.
std::string gSharedCopyDir;

void RemoveSharedCopy() {
  if (!gSharedCopyDir.empty()) RemoveTree(gSharedCopyDir);
}

}  // namespace

const std::string& SkavForOtherUsers() {
  static const std::string path = [] {
    if (OthersMayRun(SKAV_BINARY)) return std::string(SKAV_BINARY);
    char pattern[] = "/tmp/skav-bin-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    gSharedCopyDir = pattern;
    std::atexit(RemoveSharedCopy);
    // mkdtemp creates the directory with mode 0700, which would keep other users out.
    chmod(pattern, 0755);
    std::string copy = gSharedCopyDir + "/skav";
    WriteFile(copy, ReadFile(SKAV_BINARY));
    chmod(copy.c_str(), 0755);
    return copy;
  }();
  return path;
}

void MakeDirs(const std::string& path) {
  // Creates each prefix in turn: "a/b" gives "a" at i = 1 and "a/b" at i = 3. For a directory
  // already there mkdir fails, which does no harm.
  for (size_t i = 1; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A symbolic link counts as existing even when its target is gone.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> ListDir(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* d = opendir(path.c_str())) {
    while (struct dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void SetTime(const std::string& path, const std::string& when) {
  std::tm t{};
  t.tm_mon = std::stoi(when.substr(0, 2)) - 1;
  t.tm_mday = std::stoi(when.substr(3, 2));
  t.tm_year = std::stoi(when.substr(6, 4)) - 1900;
  t.tm_hour = std::stoi(when.substr(11, 2));
  t.tm_min = std::stoi(when.substr(14, 2));
  // Lets mktime work out whether daylight saving time applies on that date.
  t.tm_isdst = -1;
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = mktime(&t);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

void MakeReadOnly(const std::string& path) { chmod(path.c_str(), 0444); }

// "a\r\n\r\nb" gives "a", "" and "b". A final CR LF adds no empty line, text after the last CR LF
// is kept as a line, and a lone LF stays inside its line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

void PlatformTest::SetUp() {
  char cwd[4096];
  savedDirectory = getcwd(cwd, sizeof cwd) ? cwd : "/";
  if (chdir(scratch.root.c_str()) != 0) std::abort();
  InitWith({});
}

// Leaves the scratch directory here because the fixture's destructor removes it after this
// returns.
void PlatformTest::TearDown() {
  platform::StackHostCalls(platform::PosixCalls());  // whatever base the test put under it
  platform::InitHost({}, false);
  if (chdir(savedDirectory.c_str()) != 0) std::abort();
}

// Each call starts again from the two base settings, so the extras of an earlier call are not
// passed on.
void PlatformTest::InitWith(const std::vector<std::string>& extra) {
  std::vector<std::string> env = {"SKAV_DRIVE_C=" + scratch.root, "SKAV_PAUSE=0"};
  env.insert(env.end(), extra.begin(), extra.end());
  platform::InitHost(env, false);
}

namespace {

// The pointers lead into the strings of `texts`, which must outlive them unchanged. The closing
// null pointer is how execve finds the end of the list.
std::vector<char*> CStrings(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

void DropRightToPassOverFileModes() {
#ifdef __linux__
  // Without these in the bounding set, the program keeps neither after execve.
  prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
  prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
#endif
}

}  // namespace

// Output goes to files, not pipes, so the parent can wait first and read afterwards without the
// child blocking on a full pipe. `dir` should be absolute, since the child opens these paths after
// its chdir.
ProgramRun RunProgram(std::vector<std::string> arguments, std::vector<std::string> environment,
                      const std::string& dir, const ProgramOptions& options) {
  ProgramRun result;
  std::string outFile = dir + "/.program-output";
  std::string errFile = dir + "/.program-errors";
  pid_t pid = fork();
  if (pid == 0) {
    // The child leaves through _exit, here and below, so that it does not run the test process's
    // exit handlers, among them the one that deletes the shared copy.
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (options.honourPermissions) DropRightToPassOverFileModes();
    dup2(open("/dev/null", O_RDONLY), 0);
    dup2(open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    if (options.captureErrors) dup2(open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    execve(arguments[0].c_str(), CStrings(arguments).data(), CStrings(environment).data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A program killed by SIGABRT (6) gives 134; 126 and 127 can also come from the child's failed
  // chdir or execve.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.output = ReadFile(outFile);
  result.errors = ReadFile(errFile);
  unlink(outFile.c_str());
  unlink(errFile.c_str());
  return result;
}

RunResult RunSkav(const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment, const std::string& dir,
                  bool honourPermissions) {
  std::string screenFile = dir + "/.screen-dump";
  // Removes an old dump, so that a run that writes none gives an empty screen and not the previous
  // one.
  unlink(screenFile.c_str());
  std::vector<std::string> env = environment;
  env.push_back("PATH=/usr/bin:/bin");
  bool hasScreen = false;
  // A caller's own SKAV_SCREEN setting is kept; its dump then goes where the caller said, and the
  // result's screen is not filled from it.
  for (const std::string& e : env) hasScreen |= e.rfind("SKAV_SCREEN=", 0) == 0;
  if (!hasScreen) env.push_back("SKAV_SCREEN=" + screenFile);
  std::vector<std::string> args = {SKAV_BINARY};
  args.insert(args.end(), arguments.begin(), arguments.end());
  // The program's own errors (sanitizer reports above all) stay on the test's standard error.
  ProgramRun run = RunProgram(args, env, dir, {.honourPermissions = honourPermissions,
                                               .captureErrors = false});
  RunResult result;
  result.status = run.status;
  result.output = run.output;
  result.screen = ReadFile(screenFile);
  unlink(screenFile.c_str());
  return result;
}

char ReadByte(int fd) {
  struct pollfd p {fd, POLLIN, 0};
  char c = 0;
  // poll also returns when the other side closes; read then gives no byte and the result is 0. A
  // sent byte of value 0 would look the same, so senders need another value.
  if (poll(&p, 1, 60000) == 1 && read(fd, &c, 1) == 1) return c;
  return 0;
}

void WriteByte(int fd, char c) {
  if (write(fd, &c, 1) != 1) _exit(120);
}

std::string IdentityLineOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return "ID " + std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " +
         std::to_string(st.st_size) + " " + std::to_string(st.st_mtime);
}

}  // namespace skav::test
