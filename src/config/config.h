// Configuration: the record of the run's settings, filled once at start-up from the
// configuration file and the command line, read-only afterwards; the switches of the command
// line; the configuration reader; the setting checks (verification mode) and the reporter that
// completes a failed check's screen line.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"
#include "services/run_context.h"

namespace skav {

// ---------------------------------------------------------------------------------------------
// The command line and its switches (the record CommandLine).

// The command line of a command tail: leading blanks removed, a-z upper-cased, then the word,
// the number after it and the switches read from that text.
CommandLine ParseCommandLine(std::string_view commandTail);

// Whether the switch " -`letter`" (an upper-case letter) is given, and its value ("" when it is
// absent or has none).
bool HasSwitch(const CommandLine& command, char letter);
const std::string& SwitchValue(const CommandLine& command, char letter);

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
