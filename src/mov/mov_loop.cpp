// The MOV pass's file loop over the listing, one line at a time, and its summary.
#include "config/config.h"
#include "mov/mov.h"
#include "services/arrival.h"
#include "services/listing.h"
#include "services/system_log.h"
#include "services/text.h"

namespace skav {

namespace {

using platform::Must;

// A file still arriving stays in HOLD_DIR for a later run, with a line that says why.
bool LeftAlone(const std::string& name) {
  ArrivalCheck check = CheckArrival(settings.HOLD_DIR, name, settings.SETTLE_TIME);
  if (check.state == Arrival::Arrived) return false;
  platform::SetColour(platform::kYellow);
  platform::PrintLine(LeftAloneText(name, check));
  platform::SetColour(platform::kGrey);
  WriteSystemLog(" " + ShortDate(platform::DateText()) + " " + HourMinute(platform::TimeText()) +
                 " Op=Left " + name + " still arriving " + ArrivalReason(check));
  return true;
}

// A TIC file and the data file it names are moved as a pair; only the TIC file counts.
void MoveTicPair(const std::string& ticName, const std::string& listingLine) {
  TicInfo tic = ReadTicFile(ticName);
  if (tic.dataFile.empty()) return;  // left in HOLD_DIR for a later run
  if (LeftAlone(tic.dataFile)) return;  // the TIC file waits with it
  bool posting = HasSwitch(" -P");
  if (posting && !movPass.headerWritten) {
    BeginPostingMessage();
    movPass.headerWritten = true;
  }
  if (FileWasPlaced(TransferFile(settings.HOLD_DIR, settings.TOSS_DIR, ticName, listingLine)))
    ++movPass.processed;
  TransferFile(settings.HOLD_DIR, settings.TOSS_DIR, tic.dataFile,
               MatchFileText(tic.dataFile, ticName));
  if (posting) {
    AppendPostingEntry(tic);
    ++movPass.posted;
  }
}

// Past the limit a line has no effect; the listing is still read to its end.
void MoveListedFile(const std::string& line) {
  std::string listingLine = UpperCase(line);
  std::string name = listingLine.substr(0, listingLine.find(' '));
  if (movPass.processed >= movPass.countLimit) return;
  if (LeftAlone(name)) return;
  if (movPass.ticMode) return MoveTicPair(name, listingLine);
  if (FileWasPlaced(TransferFile(settings.HOLD_DIR, settings.TOSS_DIR, name, listingLine)))
    ++movPass.processed;
}

}  // namespace

void MoveListedFiles() {
  Must(platform::OpenForAppending(MovLog, settings.MovLogPath), "opening", settings.MovLogPath);
  const std::string path = settings.INDEX_DIR + "ASKAVDIR.TMP";
  platform::TextFile listing;
  Must(platform::OpenForReading(listing, path), "opening", path);
  std::string line;
  while (platform::ReadLine(listing, line)) MoveListedFile(line);
  Must(listing.error, "reading", path);
  platform::Close(listing);
  Must(platform::Close(MovLog), "closing", settings.MovLogPath);
}

// In TIC mode each TIC file stands for two files, and the counts are shown doubled.
void ShowMovSummary() {
  long factor = movPass.ticMode ? 2 : 1;
  std::string line = NumberItem(static_cast<double>(movPass.processed * factor)) + "of" +
                     NumberItem(static_cast<double>(ListingCount * factor)) +
                     (movPass.ticMode ? "TIC file(s) processed..." : "file(s) processed...");
  platform::PrintLine();
  platform::PrintLine(line);
  WriteSystemLog(" ");
  WriteSystemLog(line);
  if (movPass.ticMode && movPass.posted > 0) EndPostingMessage(movPass.posted);
}

}  // namespace skav
