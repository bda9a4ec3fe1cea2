// SPDX-License-Identifier: GPL-2.0-or-later
// Configuration: the run's command line (parsed once into named switches), its settings (from the
// configuration file and the switches) and what the setting checks found, all filled at start-up
// and read-only afterwards; the configuration reader; the setting checks (verification mode) and
// the reporter that completes a failed check's screen line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "services/arrival.h"
#include "services/run_places.h"

namespace skav {

// Exit statuses, for batch jobs.
constexpr int kExitDone = 0;            // the run did its job (help and -v included)
constexpr int kExitFailure = 1;         // a failure that no rule guards
constexpr int kExitUsage = 64;          // a command line it cannot mean (EX_USAGE)
constexpr int kExitBusy = 75;           // another run holds the busy semaphore
constexpr int kExitConfiguration = 78;  // no configuration, a failed check, no known DOS

// ---------------------------------------------------------------------------------------------
// The command line, parsed once at start-up into named fields.
//
// A switch is a blank, a hyphen and a letter anywhere in the text, such as " -K"; a value follows
// the letter directly and ends at the next blank. Only the first occurrence of each letter
// counts; a switch written as the first word is never seen.

// The job the command line asks for. Help: any line that is no DUP or MOV command, "DUP ?" and
// the like included.
enum class Command { Help, Dup, Mov };

// NoCommand: a first word that begins like a command but is none ("DUPE7", "MOVE"): the general
// help, and the run ends with kExitUsage.
enum class HelpScreen { None, General, Dup, Mov, NoCommand };

struct CommandLine {
  std::string text;  // the command tail, leading blanks removed, a-z upper-cased
  Command command = Command::Help;
  HelpScreen help = HelpScreen::General;  // None for a DUP or MOV command
  long long number = 0;    // the whole number read after the word ("DUP7" gives 7), 0 for none
  bool zeroAge = false;    // "DUP0" or "DUP 0" stands in the text: DUP purges nothing
  // The value switches: absent, or given with their value (which may be empty).
  std::optional<std::string> configPath;   // -c
  std::optional<std::string> origination;  // -o: DUP's inbound, MOV's origination directory
  std::optional<std::string> termination;  // -t
  std::optional<std::string> safeDir;      // -s
  std::optional<std::string> indexFile;    // -x
  std::optional<std::string> systemLog;    // -l
  std::optional<std::string> movLog;       // -m
  std::optional<std::string> fileSpec;     // -f
  std::optional<std::string> dosLayout;    // the three characters after the first " -DOS"
  bool keep = false;       // -k: nothing is deleted after processing
  bool post = false;       // -p: MOV writes the posting message of the TIC files it moves
  bool verify = false;     // -v: verification mode
  bool reprocess = false;  // -r: DUP's reprocess request
  // -w: the mailer's session has ended (binkd's exec, whose temp-inbound keeps partial files
  // elsewhere), so a file of the run's own user that no process holds open is whole at once.
  bool sessionEnded = false;
  std::vector<char> unknownSwitches;  // the letters given that the command does not know, A-Z
};

// The command line of a command tail: leading blanks removed, a-z upper-cased, then the command,
// the help it asks for, the number after the word and the switches read from that text.
CommandLine ParseCommandLine(std::string_view commandTail);

// Which help screen a command line (as ParseCommandLine keeps its text) asks for; None for a DUP
// or MOV command.
HelpScreen SelectHelp(std::string_view commandLine);

// `text` unchanged when it ends in a separator ("\", or "/" of a host path), else `text` with
// one added: "/" when it is written with "/" and holds no "\" ("/SRV/BBS" gives "/SRV/BBS/"),
// else "\" (so "" gives "\").
std::string WithTrailingBackslash(std::string_view text);

// ---------------------------------------------------------------------------------------------
// The settings.

// The settings that come from the configuration file's keys (and the switches that replace
// them), named after their keys, plus those derived from them. Directory settings that come from
// a key end in "\"; an absent key leaves its setting empty, which names the current directory.
struct KeySettings {
  std::string BBS_NAME;
  std::string SATELITE_IN;
  std::string HOLD_DIR;
  std::string TOSS_DIR;
  std::string SAFE_DIR;
  std::string INDEX_DIR;
  std::string LOG_DIR;
  std::string SEM_DIR;
  std::string UNK_DIR;
  std::string UPLD_FILE;
  long long LOG_SIZE = 0;
  std::string START_BBS;
  double BBS_RUN = 0;
  bool REC_ALL = false;
  // Seconds a listed file must have stood unchanged before a pass takes it; 0: no wait.
  long long SETTLE_TIME = 10;
  // Hours a TIC file may wait in HOLD_DIR before S-ALARM.MSG says so, once; 0: never.
  long long TIC_WAIT = 48;

  // Derived from the keys.
  std::string IndexFile;
  std::string SystemLogPath;
  std::string MovLogPath;
  std::string UploadLogPath;
};

// A line of the configuration file that sets nothing: its number (from 1), its text without
// its outer blanks, and the key it misspells ("SATELITE_IN="; "" when it resembles none).
struct IdleLine {
  long number = 0;
  std::string text;
  std::string misspelt;
};

// The key settings and those that start-up works out before the configuration file is read.
// The keys are a part of their own, so that a reading of the file can start from none.
struct RunSettings : KeySettings {
  std::string ConfigPath;       // the configuration file in force ("SKAV.CFG" in the current dir)
  std::string TriedConfigPath;  // tried before the fallback to the current directory
  bool ConfigFromSwitch = false;  // -c named the file: no fallback to the current directory
  std::string SavedDirCmd;      // DIRCMD found at start, upper-cased
  std::string DirLayout;        // "M30", "M50", "M62" or "450"
  std::vector<IdleLine> IdleLines;  // the configuration lines that set nothing
};

// What the setting checks found.
struct CheckState {
  int CheckFailures = 0;    // failed checks in this run
  std::vector<std::string> Lines;  // each check's line as shown, for the log of a failed check
};

// The run's command line, settings and checks, read-only: start-up fills them before the busy
// semaphore, and nothing changes them afterwards.
const CommandLine& Switches();
const RunSettings& Settings();
const CheckState& Checks();

// The same, to be filled: for start-up (src/config and the start-up of src/app) alone, which a
// source test holds to.
CommandLine& SwitchesForStartUp();
RunSettings& SettingsForStartUp();
CheckState& ChecksForStartUp();

// How long a listed file must stand unchanged: SETTLE_TIME, and -w.
Settling RunSettling();

// The directories and files the settings name, for the services that work in several.
RunPlaces Places();

// ---------------------------------------------------------------------------------------------
// The configuration reader.

// Fills the settings from the configuration file open for reading in `file` (starting afresh),
// then runs CheckSettings, which may end the run. A read error of the file is returned at once,
// before any check, so that start-up can fall back to another file.
std::optional<platform::Failure> ReadConfiguration(platform::TextFile& file);

// The reading alone: every key setting emptied, each line applied, HOLD_DIR completed; the lines
// that set nothing are added to `idle` when given, each with the key it misspells: a line whose
// key part (letters, digits and "_" up to its "=", or the whole line) is within two edits of a
// key that sets something (not DOS= or VERIFY) while no line of the file sets that key. Returns
// the failure of a read error (the settings are then incomplete).
std::optional<platform::Failure> ReadSettings(platform::TextFile& file,
                                              std::vector<IdleLine>* idle = nullptr);

// True when a line of the configuration file is no comment, not empty, and names no key: no
// setting's key anywhere in it, not a SEARCH_IN= line, and none of the keys that are read and
// left alone (DOS=, VERIFY). A misspelt key is such a line.
bool SetsNothing(std::string_view line);

// Empties every setting that comes from a key.
void ClearKeySettings();

// Applies one line of the configuration file to the settings.
void ApplyConfigurationLine(std::string_view line);

// After the last line: a missing HOLD_DIR= line takes TOSS_DIR (and the switch for the command).
void CompleteHoldDir();

// ---------------------------------------------------------------------------------------------
// Setting checks and verification mode.

// Runs every write check and shows what BBS start and culling will do. Returns only when no
// check failed and -v is not given; otherwise ends the run (kExitConfiguration after a failed
// check, kExitDone after a verification that passed).
// With -v it also lists `idle`, the lines that set nothing, and says when SATELITE_IN is the
// current directory.
void CheckSettings(const std::vector<IdleLine>& idle = {});

// One check and its screen line: with the test file "SKAV.TMP", a scratch file of the run's own
// is created in the directory `place` and deleted again; otherwise `place` + `testFile` is
// opened for appending (so created when missing) and kept. A failure is reported and counted.
void WriteCheck(std::string_view label, std::string_view place, std::string_view testFile,
                std::string_view rootRefusedAs = {});

// Completes the screen line of a failed check in yellow with the reason for `code` (and the host
// path tried, when given), beeps and pauses a second. Writes nothing to any log.
void ReportFileError(platform::FileErrorCode code, std::string_view hostPath = {});
// The same with a reason of its own ("Refused: ...").
void ReportCheckFailure(std::string_view reason, std::string_view hostPath = {});

// The reason that ReportFileError shows for `code`: "Path not found", " 52 Unknown Error Found".
std::string FileErrorReason(platform::FileErrorCode code);

// What the run ignores, one line each: every switch the command does not know ("Switch -Q is
// not known here: ignored"), then every line of `idle` that misspells no key ("Line 7 sets
// nothing: FOO=BAR"). The run header shows and logs them; -v shows them.
std::vector<std::string> IgnoredInputLines(const std::vector<IdleLine>& idle);

// Those lines on the screen, each cut to its width.
void ShowIgnoredInput(const std::vector<IdleLine>& idle);

// "Line 10 misspells SATELITE_IN= (not set): SATELLITE_IN=C:\FIDO\IN".
std::string MisspeltLineText(const IdleLine& line);

}  // namespace skav
