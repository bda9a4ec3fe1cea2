// SPDX-License-Identifier: GPL-2.0-or-later
// The run context: one record of everything a run knows, from the settings that start-up fills
// (read-only afterwards) to what each pass keeps while it works and what it leaves for the
// shutdown. Every part of the program reads and writes the run through `ctx`; tests start each
// case from a fresh `RunContext{}` and fill in the settings they need.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/platform.h"
#include "services/own_files.h"

namespace skav {

// The command line, parsed once at start-up.
//
// A switch is a blank, a hyphen and a letter anywhere in the text, such as " -K"; a value follows
// the letter directly and ends at the next blank. Only the first occurrence of each letter
// counts; a switch written as the first word is never seen.
struct Switch {
  bool given = false;
  std::string value;
};

struct CommandLine {
  std::string text;      // the command tail, leading blanks removed, a-z upper-cased
  std::string word;      // its first three characters: "DUP", "MOV" for a run
  long long number = 0;  // the whole number read after the word ("DUP7" gives 7), 0 for none
  std::array<Switch, 26> switches;       // " -A" to " -Z"
  std::optional<std::string> dosLayout;  // the three characters after the first " -DOS"
};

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
  // -w: the mailer's session has ended (binkd's exec, whose temp-inbound keeps partial files
  // elsewhere), so a file of the run's own user that no process holds open is whole at once.
  bool SessionEnded = false;
};

// Today's values, worked out once at the start of the run header (ComputeToday).
struct TodayValues {
  long JulianDay = 0;
  std::string DayOfYearText;  // a blank and three digits: " 043"
  std::string DayName;        // "Saturday"
  std::string PaddedDayName;  // the name in exactly nine characters: "Saturday "
};

struct CheckState {
  int CheckFailures = 0;    // failed checks in this run
  bool FailedMark = false;  // the current check has failed
  std::vector<std::string> Lines;  // each check's line as shown, for the log of a failed check
};

// What upload detection learned in this run; log culling reads it.
struct UploadFacts {
  bool newListFound = false;     // a new upload list was found, accepted or refused
  bool newListAccepted = false;  // ... and accepted
};

// ---------------------------------------------------------------------------------------------
// The MOV pass.

// The state of one pass; nothing of it survives the run.
struct MovPassState {
  long long countLimit = 500;           // most files to handle (in TIC mode: TIC files)
  std::string countText;                // " 25", or " all" for 500
  std::string fileSpec = "0000FFFF.*";  // what the listing asks for
  bool ticMode = false;                 // the -F value was exactly "TIC"
  long processed = 0;                   // TransferFile gave 1 to 4 (in TIC mode: TIC files)
  bool headerWritten = false;           // the posting message was begun in this run
  long posted = 0;                      // entries appended to the posting message in this run
  bool postingStopped = false;          // the posting message could not be written: the TIC
                                        // pairs not yet announced stay where they are
  std::vector<OwnFile> ownFiles;        // the program's own files, found once the listing is made
  std::string stayReason;               // why the TIC file just read cannot go on yet
  std::vector<std::string> listedLines; // the listing's lines, upper-cased, in its order
  bool arrivalsRead = false;            // the index records of their names have been looked for
  std::unordered_map<std::string, std::string> arrivalRecords;  // name: its latest index record
};

struct RunContext {
  CommandLine command;
  RunSettings settings;
  TodayValues today;
  platform::TextFile systemLog;  // open for appending from the run header to the shutdown
  CheckState checks;
  UploadFacts upload;
  MovPassState mov;
  platform::TextFile movLog;  // MovLogPath, open while the MOV pass runs its file loop
};

extern RunContext ctx;

}  // namespace skav
