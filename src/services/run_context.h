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
// The DUP pass.

struct DupCounts {
  long long New = 0;
  long long Duplicated = 0;
  long long Changed = 0;
  long long OverwritesStopped = 0;
};

// The host names behind the aliases of index records, as far as a DUP pass needs them: those of
// the records of its listed names and of its listed host names, from the host-name file.
struct RecordHosts {
  std::unordered_map<std::string, std::string> hostOf;  // record -> host name; "" when two differ
  std::unordered_map<std::string, std::vector<std::string>> recordsOf;  // host name -> records
  // The names with "~" of the kept records and of this run's, once a fresh alias was needed.
  std::unordered_set<std::string> heldAliases;
  std::unordered_set<std::string> recordedAliases;  // this run's records' names with "~"
  bool heldKnown = false;
};

struct DupState {
  long long PurgeAge = 0;
  std::string FileSpec;
  bool MovesDisabled = false;
  DupCounts counts;
  RecordHosts hosts;
  std::vector<std::string> ticNames;  // the TIC files of the listing, which may announce releases
  bool holdTicsRead = false;          // holdTicNames has been looked for
  std::vector<std::string> holdTicNames;  // the TIC files of HOLD_DIR at the first changed file
};

// Hashes names as text of any kind, so that a name can be looked up without a copy.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

// The records kept from earlier runs, in their order, with the lookups prepared for the names
// of the inbound listing. In a run they stay in their file, BACKUP.IDX, which is read as a
// stream: only the first record of each prepared name is held in memory.
struct KeptRecords {
  std::string path;            // the file that holds them; empty when all of them are in `text`
  bool pathIsClean = false;    // its lines, as this run wrote or checked them, all end in CR LF
  std::string text;            // records held in memory, one after another, each followed by CR LF
  std::vector<uint64_t> ends;  // record k (from 0) ends in `text` at ends[k], before its CR LF
  // Prepared names: the number of the first record with that name in `text`, -1 when none.
  std::unordered_map<std::string, int64_t, NameHash, std::equal_to<>> firstRecord;
  // Prepared records: for each record asked for, its place from the top, -1 when none is it.
  std::unordered_map<std::string, int64_t, NameHash, std::equal_to<>> recordPlace;
};

// ---------------------------------------------------------------------------------------------
// The MOV pass.

// The state of one pass; nothing of it survives the run.

struct RunContext {
  CommandLine command;
  RunSettings settings;
  TodayValues today;
  platform::TextFile systemLog;  // open for appending from the run header to the shutdown
  CheckState checks;
  UploadFacts upload;
  DupState dup;
  KeptRecords kept;
  long movFilesProcessed = 0;  // by the MOV pass (in TIC mode: TIC files), for the log culling
};

extern RunContext ctx;

}  // namespace skav
