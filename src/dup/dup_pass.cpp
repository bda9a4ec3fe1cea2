// RunDupPass: the opening lines, the listing of the inbound directory, and every listed file
// checked in listing order against the records kept from earlier runs.
#include "config/config.h"
#include "dup/dup.h"
#include "services/arrival.h"
#include "services/listing.h"
#include "services/system_log.h"

namespace skav {

namespace {

using platform::Must;

void ShowOpeningLines() {
  std::string checking = "Duplicate checking " + settings.SATELITE_IN + dupState.FileSpec;
  WriteSystemLog(" " + checking);
  platform::PrintLine();
  platform::PrintLine(checking);
  WriteSystemLog(" Using " + settings.IndexFile);
  platform::PrintLine("Using " + settings.IndexFile);
  platform::PrintLine();
}

void ListInbound() {
  platform::RunCommand("DIR " + settings.SATELITE_IN + dupState.FileSpec + " > " +
                       settings.INDEX_DIR + "ASKAVDIR.TMP");
  BuildDirListing();
}

// The listing's lines, read from the listing file, which stays open for the summary.
std::vector<std::string> ReadListing() {
  const std::string path = settings.INDEX_DIR + "ASKAVDIR.TMP";
  Must(platform::OpenForReading(DupListing, path), "opening", path);
  std::vector<std::string> lines;
  std::string line;
  while (platform::ReadLine(DupListing, line)) lines.push_back(line);
  Must(DupListing.error, "reading", path);
  return lines;
}

// A file still arriving keeps its place and gets no record; the next run looks at it again.
bool LeftAlone(const std::string& line) {
  std::string name(NameField(line));
  ArrivalCheck check = CheckArrival(settings.SATELITE_IN, name, settings.SETTLE_TIME);
  if (check.state == Arrival::Arrived) return false;
  std::string message = LeftAloneText(name, check);
  platform::Print(name);
  platform::SetColour(platform::kYellow);
  platform::PrintAtNextZone(message);
  platform::SetColour(platform::kGrey);
  platform::PrintLine();
  WriteSystemLog("  " + message);
  return true;
}

}  // namespace

std::string ChooseFileSpec() {
  std::string pattern = "*.*";
  if (HasSwitch(" -F")) pattern = SwitchValue(" -F");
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
  return (settings.HOLD_DIR == "\\" && settings.TOSS_DIR.empty()) ||
         settings.SATELITE_IN == settings.HOLD_DIR || settings.SATELITE_IN == settings.TOSS_DIR;
}

void RunDupPass() {
  dupState.FileSpec = ChooseFileSpec();
  ShowOpeningLines();
  dupState.MovesDisabled = MovesAreDisabled();
  ListInbound();
  dupState.counts = DupCounts{};
  WriteSystemLog(" ");
  std::vector<std::string> lines = ReadListing();
  std::vector<std::string> names;
  for (const std::string& line : lines) names.emplace_back(NameField(line));
  PrepareLookUps(keptRecords, names);
  for (const std::string& line : lines)
    if (!LeftAlone(line)) CheckFile(line);
}

}  // namespace skav
