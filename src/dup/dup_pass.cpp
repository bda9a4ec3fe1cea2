// SPDX-License-Identifier: GPL-2.0-or-later
// RunDupPass: the opening lines, the listing of the inbound directory, the files it cannot list,
// and every listed file checked in listing order against the records kept from earlier runs.
#include "config/config.h"
#include "dup/dup_internal.h"
#include "services/arrival.h"
#include "services/host_names.h"
#include "services/listing.h"
#include "services/system_log.h"

namespace skav {

namespace {

using platform::Must;

void ShowOpeningLines(const std::string& fileSpec) {
  std::string checking = "Duplicate checking " + Settings().SATELITE_IN + fileSpec;
  WriteSystemLog(" " + checking);
  platform::PrintLine();
  platform::PrintLine(checking);
  WriteSystemLog(" Using " + Settings().IndexFile);
  platform::PrintLine("Using " + Settings().IndexFile);
  platform::PrintLine();
}

std::vector<std::string> ListInbound(const std::string& fileSpec, long long& leftForLater) {
  RunListingDir(Settings().INDEX_DIR, Settings().SATELITE_IN + fileSpec);
  return BuildDirListing(Settings().DirLayout, Settings().INDEX_DIR, &leftForLater);
}

// The screen line (the name, then `message` in yellow) and the log line of a file left alone.
void SayLeftAlone(std::string_view name, const std::string& message) {
  platform::Print(name);
  platform::SetColour(platform::kYellow);
  platform::PrintAtNextZone(message);
  platform::SetColour(platform::kGrey);
  platform::PrintLine();
  WriteSystemLog("  " + message);
}

// What DIR cannot list stays in the inbound directory; each run names it, with the reason.
void ReportFilesLeftAlone() {
  for (const platform::UnlistedName& entry : NamesLeftAlone(Settings().SATELITE_IN))
    SayLeftAlone("\"" + ShownHostName(entry.hostName) + "\"",
                 "* Left alone: " + CannotBeListedText(entry));
}

// A file left alone gets its line and no record.
bool LeftAlone(const std::vector<OwnFile>& own, const std::string& line) {
  std::string name(NameField(line));
  std::string why = WhyLeftAlone(own, Settings().SATELITE_IN, name, RunSettling());
  if (why.empty()) return false;
  SayLeftAlone(name, "* Left alone: " + why);
  return true;
}

}  // namespace

std::string ChooseFileSpec() {
  std::string pattern = "*.*";
  if (Switches().fileSpec) pattern = *Switches().fileSpec;
  if (pattern != "TIC") return pattern;
  platform::Beep();
  platform::PrintLine();
  platform::PrintLine("FileSpec -fTIC not allowed during DUP function.");
  platform::PrintLine("Will use default FileSpec of *.*");
  platform::PrintLine();
  platform::Pause(2);
  return "*.*";
}

bool MovesAreDisabled() {
  return (Settings().HOLD_DIR == "\\" && Settings().TOSS_DIR.empty()) ||
         Settings().SATELITE_IN == Settings().HOLD_DIR ||
         Settings().SATELITE_IN == Settings().TOSS_DIR;
}

void RunDupPass(DupRun& run) {
  run.FileSpec = ChooseFileSpec();
  ShowOpeningLines(run.FileSpec);
  run.MovesDisabled = MovesAreDisabled();
  long long leftForLater = 0;
  std::vector<std::string> lines = ListInbound(run.FileSpec, leftForLater);
  run.counts = DupCounts{};
  WriteSystemLog(" ");
  ReportLeftForLater(leftForLater);
  ReportFilesLeftAlone();
  PrepareIdentities(run, lines);
  run.ticNames.clear();
  for (const std::string& line : lines)
    if (NameField(line).ends_with(".TIC")) run.ticNames.emplace_back(NameField(line));
  std::vector<OwnFile> own = FindOwnFiles(Places(), Settings().SATELITE_IN);
  for (const std::string& line : lines) {
    if (platform::PendingSignal() != 0) break;  // a stop: the rest stays for the next run
    if (!LeftAlone(own, line)) CheckFile(run, line);
  }
  EndCheckGroup(run);
  // A journal that no sync made durable goes now, its records in the index: a power cut could
  // keep nothing of it anyway, and it goes cheaply before a sync has written it out. One that
  // reached the disk stands for the records until the merged index is synced in place.
  if (!run.journalSynced) EndRecordNotes(run.journal);
}

void RunDup() {
  DupRun run;
  // The names now in the inbound directory (with the pattern the pass will list), so that the
  // purge's pass over the records prepares their lookups as well.
  std::string pattern = Switches().fileSpec.value_or("*.*");
  if (pattern == "TIC") pattern = "*.*";
  run.expectedNames = platform::DosNamesMatching(Settings().SATELITE_IN, pattern);
  PrepareIndex(run);
  RunDupPass(run);
  ShowDupSummary(run);
}

std::shared_ptr<DupRun> StartIndexCheck() {
  auto run = std::make_shared<DupRun>();
  PrepareIndex(*run);
  return run;
}

LookUpResult IndexLookUp(DupRun& run, std::string_view listingLine) {
  return LookUpFile(run.kept, listingLine, NameField(listingLine));
}

void EndIndexCheck(DupRun& run) { MergeKeptRecords(run); }

}  // namespace skav
