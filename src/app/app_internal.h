// SPDX-License-Identifier: GPL-2.0-or-later
// The steps of run control, for app and its tests alone: the host options, the help screens,
// start-up, the busy semaphore, the run header, the work and the shutdown.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "config/config.h"
#include "platform/platform.h"

namespace skav {

// From the busy semaphore to the end of the shutdown: returns the shutdown's status. A stop
// signal noticed during the work ends it early, and the shutdown still runs.
int RunFromTheSemaphore();

// The failure line of an unguarded failure on the screen, and in the system log while it is open.
void ReportFailure(const platform::Failure& failure);

// The command tail as DOS would hand it: the arguments joined by single blanks.
std::string CommandTail(const std::vector<std::string>& arguments);

// ---------------------------------------------------------------------------------------------
// Host-style options ("--" words).

struct HostOptions {
  bool help = false;     // --help: the general help
  bool version = false;  // --version: the version line alone
  bool dryRun = false;   // --dry-run: the run's decisions shown, nothing on disk changed
  std::string refused;   // the first "--" word that is not known
};

// Takes every "--" word out of `arguments`, which keeps the DOS command tail's words.
HostOptions TakeHostOptions(std::vector<std::string>& arguments);

// "skav: unknown option --x" and the usage line on standard error; returns kExitUsage.
int RefuseOption(std::string_view option);

// The version line on standard output; returns kExitDone.
int AnswerVersion();

// ---------------------------------------------------------------------------------------------
// Command line and help screens.

// Shows the help screen that the command line asks for and ends the run; returns when it
// asks for none.
void AnswerHelpRequest();

[[noreturn]] void ShowGeneralHelp(int status = 0);
[[noreturn]] void ShowCommandHelp(Command command);  // Dup or Mov

// ---------------------------------------------------------------------------------------------
// Start-up.

// From the command tail to the busy semaphore: help, configuration location, DIR layout,
// DIRCMD, configuration file and checks.
void StartUp(std::string_view commandTail);

// Switches() from the tail (see ParseCommandLine).
void ReadCommandLine(std::string_view commandTail);

// Walks "NAME=value" entries from the first to the first empty one: sets SavedDirCmd from
// "DIRCMD=" and returns the directory that "SKAV=" gives ("" if none).
std::string ScanEnvironment(const std::vector<std::string>& entries);

// The configuration path for the directory of "SKAV=": upper-cased, trimmed, "\" and
// "SKAV.CFG" added; "" when nothing is left.
std::string ConfigPathFromEnvironment(std::string_view directory);

// The -c switch, when given, replaces `path` with its value (possibly "").
std::string ConfigPathFromSwitch(const std::string& path);

// Settings().DirLayout from the output of VER ("" when no line names a known DOS).
void DetectDirLayout();

// -dos gives the layout when VER gave none.
void ApplyDosSwitch();

// Keeps DIRCMD out of the environment of the program's own commands until the shutdown.
void SetAsideDirCmd();

// Reads the configuration at `path` (shown by `readingLine`) and runs the checks; returns the
// failure of its open or read.
std::optional<platform::Failure> ReadConfigurationAt(const std::string& path,
                                                     const std::string& readingLine);

// The configuration from `path` (when not empty), else from SKAV.CFG in the current directory;
// ends the run on the busy-copy or the fatal configuration screen.
void ReadConfigurationFile(const std::string& path);

[[noreturn]] void ShowDosFailureScreen();
[[noreturn]] void ShowBusyCopyScreen();
[[noreturn]] void ShowFatalConfigurationScreen();

// ---------------------------------------------------------------------------------------------
// Busy semaphore, run header, work and shutdown.

enum class SemaphoreTaking { Free, StaleReset };

// Creates SEM_DIR\SKAV.BSY and holds its lock. A file that no live run holds is reset at once
// (StaleReset: the header logs it). One held by a live run ends this run as busy (kExitBusy): at
// once without a keyboard, else after the warning and about twenty seconds, a key only making it
// look again. Where locks are refused, only presence counts, and a key declares the file stale.
// A directory, link or unreadable file of that name is an unguarded failure.
SemaphoreTaking TakeBusySemaphore();

// "Stale C:\BBS\SEM\SKAV.BSY reset: no run holds it."
std::string StaleResetText();

// The stale reset in the system log, as its first line after the header.
void LogStaleReset();

// Removes, from the directories a run works in, the scratch files of runs that are gone
// (killed before they could remove them), each with a line in the system log.
void RemoveScratchOfGoneRuns();

// Today's values, the system log opened with its header, the screen header.
void RunHeader();

// The work of the command: the DUP sequence or the MOV pass.
void RunWork();

// The five header lines of the system log, and its three footer lines.
void WriteLogHeader();
void WriteLogFooter();

// What the run ignores (unknown switches, configuration lines that set nothing): in the system
// log after its header, and on the screen at the end of the run, where the passes, which clear
// the screen, leave it standing.
void LogIgnoredInput();
void ShowIgnoredInputAtEnd();

// A run ended by failed checks leaves its header, its check lines, what it ignored, the reason
// and its footer in the system log, when that opens; a log that fails is reported on the screen.
void LogFailedChecks();

// The work of a DUP run and of a MOV run. A pending stop signal ends the DUP sequence between
// its steps; once the index is prepared its summary always runs, so that the kept records go
// back to the index.
void RunDupSequence();
void RunMovSequence();

// The end of every run that gets past the header: the stop line of a signalled run, footer,
// DIRCMD, BBS start, culling, the semaphore removed. Every step runs even after a failed one, and
// a stop signal no longer stops anything. Returns the exit status: 1 when a step failed, else
// 128 + the signal when one came, else 0.
int Shutdown();

}  // namespace skav
