// SPDX-License-Identifier: GPL-2.0-or-later
// Helpers for the tests: scratch directories, small files, file times, the platform set up for a
// unit test, and running build/skav as a user would.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skav::test {

// A fresh directory under the system's temporary directory, removed with everything in it.
struct ScratchDir {
  std::string root;
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string operator/(const std::string& relative) const { return root + "/" + relative; }
};

// Bytes between a test and a child process it forked: one byte from `fd`, waiting at most a
// minute (0 when none came: the other side is gone or hangs); one byte written, or the child
// ends with status 120.
char ReadByte(int fd);
void WriteByte(int fd, char c);

void MakeDirs(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
std::vector<std::string> ListDir(const std::string& path);  // sorted host names
// Sets the modification time, in local time: "mm-dd-yyyy hh:mm".
void SetTime(const std::string& path, const std::string& when);
void MakeReadOnly(const std::string& path);
// A file's identity as a note writes it: "ID device inode size mtime".
std::string IdentityLineOf(const std::string& path);
// Lines of a text file, split at CR LF (the program writes every line so).
std::vector<std::string> Lines(const std::string& text);

// build/skav where users other than root can run it: the build itself when every directory above
// it lets them pass, else a copy in a directory of its own under /tmp (a checkout in a private
// directory, as a fresh clone under a 0700 temporary directory is), made once per test process.
const std::string& SkavForOtherUsers();

// Unit tests: a scratch directory that is the working directory and drive C, the platform set
// up with pauses off, no terminal and no output, and `extraEnvironment` as further settings.
class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void InitWith(const std::vector<std::string>& extraEnvironment);
  std::string Path(const std::string& relative) const { return scratch / relative; }
  ScratchDir scratch;
  std::string savedDirectory;
};

struct ProgramOptions {
  // A run started by root loses root's right to pass over file modes, so that read-only and
  // unreadable files and directories count as for any other user.
  bool honourPermissions = false;
  bool captureErrors = true;  // false: standard error stays the test's own
};

struct ProgramRun {
  int status = -1;      // exit status; 128 + signal when killed
  std::string output;   // standard output
  std::string errors;   // standard error, when captured
};

// Runs the program `arguments[0]` (a path) in directory `dir`, with an environment holding only
// `environment`, no standard input, and its standard output (and error) read back.
ProgramRun RunProgram(std::vector<std::string> arguments, std::vector<std::string> environment,
                      const std::string& dir, const ProgramOptions& options = {});

struct RunResult {
  int status = -1;      // exit status; 128 + signal when killed
  std::string output;   // standard output (the plain screen text)
  std::string screen;   // the SKAV_SCREEN dump
};

// Runs build/skav with `arguments` in directory `dir`, with an environment holding only
// `environment` (plus PATH, and SKAV_SCREEN pointing into the run's own file), no standard input.
// With `honourPermissions`, a run started by root loses root's right to pass over file modes, so
// that read-only and unreadable files and directories count as for any other user.
RunResult RunSkav(const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment, const std::string& dir,
                  bool honourPermissions = false);

}  // namespace skav::test
