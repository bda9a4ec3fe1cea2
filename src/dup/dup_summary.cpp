// SPDX-License-Identifier: GPL-2.0-or-later
// ShowDupSummary: the four counts on the screen and in the system log, the listing removed, the
// kept records merged back, and the loud warning when no file could be moved.
#include "config/config.h"
#include "dup/dup_internal.h"
#include "services/listing.h"
#include "services/system_log.h"
#include "services/text.h"

namespace skav {

namespace {

struct CountLine {
  long long count;
  const char* label;
};

std::vector<CountLine> CountLines(const DupCounts& c) {
  return {{c.New, "File(s) New"},
          {c.Duplicated, "File(s) Duplicated"},
          {c.Changed, "File(s) Changed"},
          {c.OverwritesStopped, "File(s) Overwrites Stopped !"}};
}

constexpr std::string_view kNothingMoved =
    "Hold And Toss Directory not defined, NO FILES MOVED !!!!!";

void ShowCounts(const DupRun& run) {
  platform::PrintLine();
  for (const CountLine& line : CountLines(run.counts))
    platform::PrintLine(ScreenCountLine(line.count, line.label));
  if (run.MovesDisabled) platform::PrintLine(kNothingMoved);
}

void LogCounts(const DupRun& run) {
  WriteSystemLog(" ");
  for (const CountLine& line : CountLines(run.counts)) WriteSystemLog(LogCountLine(line.count, line.label));
  if (run.MovesDisabled) WriteSystemLog("  " + std::string(kNothingMoved));
}

void RemoveListing() {
  const std::string path = ListingPath(Settings().INDEX_DIR);
  platform::Must(platform::DeleteFile(path));
}

// The warning, one item per line: the next run would take the unmoved files for duplicates.
constexpr const char* kWarningLines[] = {
    "",
    "!!! WARNING !!!",
    "",
    "You have made the choice not to move the files to a",
    "HOLD or TOSS derectory by NOT defining the directory in the",
    "config file.",
    "",
    "DO NOT RUN SKAV again until all files are processed from the",
    "inbound satellite directory by a tosser and\\or tic proccessing",
    "type program or all files in the directory will be deleted the",
    "next time you run SKAV.",
};

// With moves disabled, CheckFile still writes a record for a new file that stays in the inbound
// directory. The next run then finds its name and listing line in the index, and HandleDuplicate
// deletes it unless -k is given.
void WarnNothingMoved() {
  platform::Beep();
  for (const char* line : kWarningLines) platform::PrintLine(line);
  WriteSystemLog("  !! WARNING !! No Hold or Toss directory found !!");
  for (int beep = 0; beep < 8; ++beep) {
    platform::Beep();
    platform::Pause(1);
  }
}

}  // namespace

std::string ScreenCountLine(long long count, std::string_view label) {
  std::string line = NumberItem(static_cast<double>(count));
  PadToNextZone(line);
  return line + std::string(label);
}

// The leading blank is added before the padding and counts towards the zone; the label's blank
// comes after it, so the label starts one column further right than on the screen.
std::string LogCountLine(long long count, std::string_view label) {
  std::string line = " " + NumberItem(static_cast<double>(count));
  PadToNextZone(line);
  return line + " " + std::string(label);
}

void ShowDupSummary(DupRun& run) {
  ShowCounts(run);
  LogCounts(run);
  RemoveListing();
  platform::PrintLine();
  MergeKeptRecords(run);
  EndRecordNotes(run.journal);  // the merged index, synced in place, holds every record
  if (run.MovesDisabled) WarnNothingMoved();
}

}  // namespace skav
