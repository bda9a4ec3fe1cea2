// SPDX-License-Identifier: GPL-2.0-or-later
// The run context: what a run learns while it works (today's values, the open system log, what
// upload detection found) and what each pass keeps while it works and
// leaves for the shutdown. The settings are not here: config holds them, read-only after
// start-up. Tests start each case from a fresh `RunContext{}` (test::FreshRun).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/platform.h"
#include "services/own_files.h"

namespace skav {

// Today's values, worked out once at the start of the run header (ComputeToday).
struct TodayValues {
  long JulianDay = 0;
  std::string DayOfYearText;  // a blank and three digits: " 043"
  std::string DayName;        // "Saturday"
  std::string PaddedDayName;  // the name in exactly nine characters: "Saturday "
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
  TodayValues today;
  platform::TextFile systemLog;  // open for appending from the run header to the shutdown
  UploadFacts upload;
  DupState dup;
  KeptRecords kept;
  long movFilesProcessed = 0;  // by the MOV pass (in TIC mode: TIC files), for the log culling
};

extern RunContext ctx;

}  // namespace skav
