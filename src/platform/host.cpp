// SPDX-License-Identifier: GPL-2.0-or-later
// Host settings and the ends of a run.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/files_internal.h"
#include "platform/host_calls.h"
#include "platform/platform.h"
#include "platform/paths_internal.h"
#include "platform/terminal.h"

// Turns the environment into the run's settings, sets up the shared state that the platform layer
// works from, and ends a run with its failures shown. InitHost feeds every NAME=value entry to
// ApplySetting, then stacks the host calls and looks at the terminal. Failures travel as codes or
// optional Failure values until Must or FailRun throws them. FailureLine and ShowFailure turn a
// Failure into text, with the host path where one is known. FinishRun writes the screen dump and
// releases the terminal.
extern char** environ;

namespace skav::platform {

HostState host;

namespace {

// Takes digits only, so a sign or a space fails. The limit of 18 digits keeps v below 10^18, which
// a 64-bit long holds without overflow. On failure `value` is left as it was.
bool ReadLong(std::string_view text, long& value) {
  if (text.empty() || text.size() > 18) return false;
  long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  value = v;
  return true;
}

// The caller must make sure that t reaches to at + 1, for nothing here checks the length.
bool TwoDigits(std::string_view t, size_t at, int low, int high) {
  if (t[at] < '0' || t[at] > '9' || t[at + 1] < '0' || t[at + 1] > '9') return false;
  int v = (t[at] - '0') * 10 + (t[at + 1] - '0');
  return v >= low && v <= high;
}

// Items that are not positive numbers are dropped without an error: "100, 250,,x" gives 100 and
// 250.
std::vector<long> ParseKeyPauses(std::string_view value) {
  std::vector<long> pauses;
  size_t start = 0;
  // Equality is let in for an empty item after a last comma; the step past the end then stops the
  // loop.
  while (start <= value.size()) {
    size_t comma = value.find(',', start);
    if (comma == std::string_view::npos) comma = value.size();
    std::string_view item = value.substr(start, comma - start);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    long n = 0;
    if (ReadLong(item, n) && n > 0) pauses.push_back(n);
    start = comma + 1;
  }
  return pauses;
}

// Names that match nothing are ignored, and a name given twice takes its later value.
void ApplySetting(HostSettings& s, std::string_view name, std::string_view value) {
  if (name.size() == 12 && name.substr(0, 11) == "SKAV_DRIVE_") {
    char letter = name[11];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter >= 'A' && letter <= 'Z' && !value.empty()) {
      std::string root(value);
      while (root.size() > 1 && root.back() == '/') root.pop_back();
      // The letter is upper case by now, so c and C both set index 2. A root of only slashes has
      // been cut down to "/", never to nothing.
      s.driveRoot[letter - 'A'] = root;
    }
  } else if (name == "SKAV_DOSVER") {
    s.dosVersion = std::string(value);
  } else if (name == "SKAV_PAUSE") {
    s.pausesOff = value == "0";
  } else if (name == "SKAV_CLOCK") {
    s.clockFixed = ParseClockSetting(value, s.fixedDate, s.fixedTime);
  } else if (name == "SKAV_KEYS") {
    s.keyPauses = ParseKeyPauses(value);
  } else if (name == "SKAV_SCREEN") {
    s.screenFile = std::string(value);
  } else if (name == "SKAV_CRASH_AT") {
    long n = 0;
    // A value that is no number counts as 0, the same as switching the setting off.
    s.crashAt = ReadLong(value, n) ? n : 0;
  } else if (name == "SKAV_POWER_CUT_AT") {
    long n = 0;
    s.powerCutAt = ReadLong(value, n) ? n : 0;
  } else if (name == "SKAV_SYNC") {
    s.syncsOff = value == "0";
  } else if (name == "SKAV_POWER_CUT_NAMES") {
    s.powerCutNamesAtOnce = value == "1";
  }
}

}  // namespace

bool ParseClockSetting(std::string_view v, std::string& date, std::string& time) {
  // mm-dd-yyyy hh:mm:ss
  if (v.size() != 19 || v[2] != '-' || v[5] != '-' || v[10] != ' ' || v[13] != ':' ||
      v[16] != ':')
    return false;
  // The year is checked as two pairs, so 0000 to 9999 pass. Both outputs are written only after
  // every field has passed, so a refused value leaves them alone.
  if (!TwoDigits(v, 0, 1, 12) || !TwoDigits(v, 3, 1, 31) || !TwoDigits(v, 6, 0, 99) ||
      !TwoDigits(v, 8, 0, 99) || !TwoDigits(v, 11, 0, 23) || !TwoDigits(v, 14, 0, 59) ||
      !TwoDigits(v, 17, 0, 59))
    return false;
  date = std::string(v.substr(0, 10));
  time = std::string(v.substr(11, 8));
  return true;
}

void InitHost(const std::vector<std::string>& environment, bool useTerminal, bool dryRun) {
  // Resetting the state wipes the base table too, so it is saved first; a base set before this
  // call stays in use.
  const HostCalls* base = host.base;
  host = HostState{};
  for (const std::string& entry : environment) {
    // The split is at the first equals sign, so a value may hold more of them.
    size_t eq = entry.find('=');
    if (eq == std::string::npos) continue;
    ApplySetting(host.settings, std::string_view(entry).substr(0, eq),
                 std::string_view(entry).substr(eq + 1));
  }
  // Must come before StackHostCalls, which reads the settings to choose the layers.
  host.settings.dryRun = dryRun;
  StackHostCalls(base ? *base : PosixCalls());
  ResetScreen();
  ForgetResolvedDirectories();
  KeepMemoryReserve();
  if (useTerminal) {
    // A dry run's output is a report of marked lines, on a terminal too: no screen is drawn.
    host.stdoutTerminal = !dryRun && sys::isatty(STDOUT_FILENO) == 1;
    host.stdinTerminal = sys::isatty(STDIN_FILENO) == 1;
    StartTerminal();
  } else {
    host.writeOutput = false;
  }
}

void InitHost() { InitHost(EnvironmentEntries()); }

// Ends the run by an exception, so destructors on the way up still run.
void EndRun(int status) { throw RunEnded{status}; }

// The views are copied into strings because the exception outlives the caller's buffers.
void FailRun(FileErrorCode code, std::string_view operation, std::string_view path) {
  throw Failure{code, std::string(operation), std::string(path)};
}

void Must(FileErrorCode code, std::string_view operation, std::string_view path) {
  if (code != kOk) FailRun(code, operation, path);
}

void Must(const std::optional<Failure>& failed) {
  if (failed) throw *failed;
}

FileErrorCode CodeOf(const std::optional<Failure>& failed) { return failed ? failed->code : kOk; }

std::optional<Failure> FailureOf(FileErrorCode code, std::string_view operation,
                                 std::string_view path) {
  if (code == kOk) return {};
  return Failure{code, std::string(operation), std::string(path)};
}

std::string HostPathNote(std::string_view hostPath) {
  return hostPath.empty() ? std::string() : " (host path " + std::string(hostPath) + ")";
}

std::string PathWithHost(std::string_view dosPath) {
  return std::string(dosPath) + HostPathNote(HostPathShown(dosPath));
}

std::string FailureLine(const Failure& f) {
  return "SKAV: " + FailureText(f) + HostPathNote(HostPathShown(f.path));
}

void PrintLineWithHostPath(std::string_view text, std::string_view hostPath) {
  constexpr size_t kWidth = 79;
  std::string note = HostPathNote(hostPath);
  // The column counts from 1, hence the minus one. At column 1, a text of 50 and a path of 16 make
  // 50 + 29 = 79, which fits; a path of 17 moves to its own line.
  size_t end = static_cast<size_t>(CursorColumn() - 1) + text.size() + note.size();
  if (note.empty() || end <= kWidth) return PrintLine(std::string(text) + note);
  PrintLine(text);
  PrintLine("  host path " + std::string(hostPath));
}

void ShowFailure(const Failure& failure) {
  // Ends a half-written line first, so that the message starts at the left edge.
  if (CursorColumn() != 1) PrintLine();
  SetColour(kGrey);
  PrintLineWithHostPath("SKAV: " + FailureText(failure), HostPathShown(failure.path));
}

int FinishRun(int status) {
  if (!host.settings.screenFile.empty() && !host.settings.dryRun) {
    std::string dump = ScreenDump();
    // The dump goes where the invoking user's SKAV_SCREEN says, through a link too (/dev/stderr);
    // a FIFO that nobody reads is refused at once (O_NONBLOCK) instead of holding the run's end.
    int fd = sys::openat(AT_FDCWD, host.settings.screenFile.c_str(),
                    O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) {
      // Blocking is restored after the open, so that a slow reader of a pipe makes the write wait
      // instead of failing with EAGAIN.
      sys::fcntl(fd, F_SETFL, sys::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      (void)WriteAll(fd, dump);  // the dump is a courtesy to tests and demos: nothing to report
      sys::close(fd);
    }
  }
  StopTerminal();
  return status;
}

std::vector<std::string> EnvironmentEntries() {
  std::vector<std::string> entries;
  // environ itself may be null, as after clearenv, so it is tested before its first entry.
  for (char** e = environ; e && *e; ++e) entries.emplace_back(*e);
  return entries;
}

// Changes this process's own environment, which children inherit; host.settings, already parsed,
// stays as it is. The copies give setenv the ending NUL that a view may lack.
void SetChildVariable(std::string_view name, std::string_view value) {
  setenv(std::string(name).c_str(), std::string(value).c_str(), 1);
}

void RemoveChildVariable(std::string_view name) { unsetenv(std::string(name).c_str()); }

// A variable set to nothing still gives true with an empty value; only an unset one gives false,
// and then `value` is untouched.
bool ChildVariable(std::string_view name, std::string& value) {
  const char* v = std::getenv(std::string(name).c_str());
  if (!v) return false;
  value = v;
  return true;
}

}  // namespace skav::platform
