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

struct RunContext {
  TodayValues today;
  platform::TextFile systemLog;  // open for appending from the run header to the shutdown
  UploadFacts upload;
  long movFilesProcessed = 0;  // by the MOV pass (in TIC mode: TIC files), for the log culling
};

extern RunContext ctx;

}  // namespace skav
