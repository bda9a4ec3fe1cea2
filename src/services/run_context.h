// SPDX-License-Identifier: GPL-2.0-or-later
// The run context: what a run learns while it works (today's values, the open system log, the
// checks' outcome, what upload detection found) and what each pass keeps while it works and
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

struct CheckState {
  int CheckFailures = 0;    // failed checks in this run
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
  TodayValues today;
  platform::TextFile systemLog;  // open for appending from the run header to the shutdown
  CheckState checks;
  UploadFacts upload;
  MovPassState mov;
  platform::TextFile movLog;  // MovLogPath, open while the MOV pass runs its file loop
};

extern RunContext ctx;

}  // namespace skav
