// Configuration: the record of the run's settings, filled once at start-up from the
// configuration file and the command line, read-only afterwards; the switches of the command
// line; the configuration reader; the setting checks (verification mode) and the reporter that
// completes a failed check's screen line.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace skav {

// The settings of one run, named after their configuration keys, plus the derived settings.
// Directory settings that come from a key end in "\"; an absent key leaves its setting empty,
// which names the current directory.
struct RunSettings {
  // Derived at start-up.
  std::string CommandLine;   // the command tail, leading blanks removed, a-z upper-cased
  std::string ConfigPath;    // the configuration file in force ("SKAV.CFG" in the current dir)
  std::string TriedConfigPath;  // tried before the fallback to the current directory
  std::string SavedDirCmd;   // DIRCMD found at start, upper-cased
  std::string DirLayout;     // "M30", "M50", "M62" or "450"

  // From the configuration file (and switches).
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

  // Derived from the keys.
  std::string IndexFile;
  std::string SystemLogPath;
  std::string MovLogPath;
  std::string UploadLogPath;
};

extern RunSettings settings;

// ---------------------------------------------------------------------------------------------
// Switches. A switch is a blank, a hyphen and a letter anywhere in `settings.CommandLine`, such
// as " -K"; a value follows the letter directly and ends at the next blank. Only the first
// occurrence counts; a switch written as the first word is never seen.

// True when CommandLine contains `text` (" -K").
bool HasSwitch(std::string_view text);

// The value of the switch `text` (" -O"): what follows its first occurrence up to the next blank.
// "" when the switch is absent or has no value.
std::string SwitchValue(std::string_view text);

// `text` unchanged when it ends in a separator ("\", or "/" of a host path), else `text` + "\"
// (so "" gives "\").
std::string WithTrailingBackslash(std::string_view text);

// ---------------------------------------------------------------------------------------------
// The configuration reader.

// Fills the settings from the configuration file open for reading in `file` (starting afresh),
// then runs CheckSettings, which may end the run. A read error of the file is returned at once,
// before any check, so that start-up can fall back to another file; kOk otherwise.
platform::FileErrorCode ReadConfiguration(platform::TextFile& file);

// The reading alone: every key setting emptied, each line applied, HOLD_DIR completed. Returns
// the code of a read error (the settings are then incomplete).
platform::FileErrorCode ReadSettings(platform::TextFile& file);

// Empties every setting that comes from a key.
void ClearKeySettings();

// Applies one line of the configuration file to the settings.
void ApplyConfigurationLine(std::string_view line);

// After the last line: a missing HOLD_DIR= line takes TOSS_DIR (and the switch for the command).
void CompleteHoldDir();

// ---------------------------------------------------------------------------------------------
// Setting checks and verification mode.

struct CheckState {
  int CheckFailures = 0;    // failed checks in this run
  bool FailedMark = false;  // the current check has failed
};

extern CheckState checkState;

// Runs every write check and shows what BBS start and culling will do. Returns only when no
// check failed and -v is not given; otherwise ends the run (status 0).
void CheckSettings();

// One check and its screen line: appends to `place` + `testFile` (creating it); a "SKAV.TMP"
// test file is deleted again. A failure is reported and counted.
void WriteCheck(std::string_view label, std::string_view place, std::string_view testFile);

// Completes the screen line of a failed check in yellow with the reason for `code`, sets the
// failed mark, beeps and pauses a second. Writes nothing to any log.
void ReportFileError(platform::FileErrorCode code);

}  // namespace skav
