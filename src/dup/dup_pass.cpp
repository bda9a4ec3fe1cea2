// SPDX-License-Identifier: GPL-2.0-or-later
// RunDupPass: the opening lines, the listing of the inbound directory, the files it cannot list,
// and every listed file checked in listing order against the records kept from earlier runs.
#include "config/config.h"
#include "dup/dup.h"
#include "services/arrival.h"
#include "services/host_names.h"
#include "services/listing.h"
#include "services/system_log.h"

namespace skav {

namespace {

using platform::Must;

void ShowOpeningLines() {
  std::string checking = "Duplicate checking " + Settings().SATELITE_IN + ctx.dup.FileSpec;
  WriteSystemLog(" " + checking);
  platform::PrintLine();
  platform::PrintLine(checking);
  WriteSystemLog(" Using " + Settings().IndexFile);
  platform::PrintLine("Using " + Settings().IndexFile);
  platform::PrintLine();
}

std::vector<std::string> ListInbound(long long& leftForLater) {
  RunListingDir(Settings().INDEX_DIR, Settings().SATELITE_IN + ctx.dup.FileSpec);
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

void RunDupPass() {
  ctx.dup.FileSpec = ChooseFileSpec();
  ShowOpeningLines();
  ctx.dup.MovesDisabled = MovesAreDisabled();
  long long leftForLater = 0;
  std::vector<std::string> lines = ListInbound(leftForLater);
  ctx.dup.counts = DupCounts{};
  WriteSystemLog(" ");
  ReportLeftForLater(leftForLater);
  ReportFilesLeftAlone();
  PrepareIdentities(lines);
  ctx.dup.ticNames.clear();
  for (const std::string& line : lines)
    if (NameField(line).ends_with(".TIC")) ctx.dup.ticNames.emplace_back(NameField(line));
  std::vector<OwnFile> own = FindOwnFiles(Places(), Settings().SATELITE_IN);
  for (const std::string& line : lines) {
    if (platform::PendingSignal() != 0) break;  // a stop: the rest stays for the next run
    if (!LeftAlone(own, line)) CheckFile(line);
  }
  EndRecordNotes();
}

}  // namespace skav
