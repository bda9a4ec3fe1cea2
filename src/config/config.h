// SPDX-License-Identifier: GPL-2.0-or-later
// Configuration: the record of the run's settings, filled once at start-up from the
// configuration file and the command line, read-only afterwards; the switches of the command
// line; the configuration reader; the setting checks (verification mode) and the reporter that
// completes a failed check's screen line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "services/run_context.h"

namespace skav {

// Exit statuses, for batch jobs.
constexpr int kExitDone = 0;            // the run did its job (help and -v included)
constexpr int kExitFailure = 1;         // a failure that no rule guards
constexpr int kExitUsage = 64;          // a command line it cannot mean (EX_USAGE)
constexpr int kExitBusy = 75;           // another run holds the busy semaphore
constexpr int kExitConfiguration = 78;  // no configuration, a failed check, no known DOS

// ---------------------------------------------------------------------------------------------
// The command line and its switches (the record CommandLine).

// The command line of a command tail: leading blanks removed, a-z upper-cased, then the word,
// the number after it and the switches read from that text.
CommandLine ParseCommandLine(std::string_view commandTail);

// Whether the switch " -`letter`" (an upper-case letter) is given, and its value ("" when it is
// absent or has none).
bool HasSwitch(const CommandLine& command, char letter);
const std::string& SwitchValue(const CommandLine& command, char letter);

// The letters of the switches given that the command does not know, in alphabetical order.
std::vector<char> UnknownSwitches(const CommandLine& command);

// `text` unchanged when it ends in a separator ("\", or "/" of a host path), else `text` with
// one added: "/" when it is written with "/" and holds no "\" ("/SRV/BBS" gives "/SRV/BBS/"),
// else "\" (so "" gives "\").
std::string WithTrailingBackslash(std::string_view text);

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
