// SPDX-License-Identifier: GPL-2.0-or-later
// The MOV pass's file loop over the listing, one line at a time, and its summary.
#include "config/config.h"
#include "mov/mov_internal.h"
#include "services/arrival.h"
#include "services/listing.h"
#include "services/system_log.h"
#include "services/text.h"

namespace skav {

namespace {

using platform::Must;

void ShowLeftAlone(const std::string& why) {
  platform::SetColour(platform::kYellow);
  platform::PrintLine("* Left alone: " + why);
  platform::SetColour(platform::kGrey);
  WriteOpLine("Left", why);
}

// A file left alone gets a line that says why, which is returned (empty when it is not left
// alone); `seen` receives what the look at it found.
std::string WhyLeftAloneShown(const MovRun& run, const std::string& name,
                              ArrivalCheck* seen = nullptr) {
  std::string why = WhyLeftAlone(run.ownFiles, Settings().HOLD_DIR, name, RunSettling(), seen);
  if (!why.empty()) ShowLeftAlone(why);
  return why;
}

// A file mask that names the extension TIC (-f*.TIC) asks for TIC files themselves.
bool MaskNamesTicFiles(const MovRun& run) {
  const std::string& mask = run.fileSpec;
  size_t dot = mask.find('.');
  return dot != std::string::npos && UpperCase(mask.substr(dot + 1)) == "TIC";
}

// Outside TIC mode a TIC file that a wildcard matched (-f*.*) stays for the TIC run: moved
// alone it would reach the toss directory before its data file, or without it.
bool LeftForTicRun(const MovRun& run, const std::string& name) {
  if (run.ticMode || !name.ends_with(".TIC") || MaskNamesTicFiles(run)) return false;
  ShowLeftAlone(name + " is a TIC file: MOV -fTIC moves it with its data file");
  return true;
}

bool LeftAlone(const MovRun& run, const std::string& name, ArrivalCheck* seen = nullptr) {
  return !WhyLeftAloneShown(run, name, seen).empty();
}

// Why a TIC file whose data file is not usable waits: a missing data file may be in SAFE_DIR.
std::string WhyUnusable(const TicInfo& tic) {
  if (tic.dataMissing)
    if (std::string diverted = DivertedText(tic.waitsFor); !diverted.empty()) return diverted;
  return tic.stayReason;
}

// A TIC file and the data file it names are moved as a pair, whole, or wait together in
// HOLD_DIR with a line that says why; only the TIC file counts. The looks just taken at both
// name them in the pair's note.
void MoveTicPair(const std::string& ticName, const std::string& listingLine,
                 const ArrivalCheck& ticSeen, MovRun& run) {
  TicInfo tic = ReadTicFile(ticName);
  if (tic.dataFile.empty()) return SayPairWaits(run, ticName, listingLine, WhyUnusable(tic));
  ArrivalCheck data;
  if (std::string why = WhyLeftAloneShown(run, tic.dataFile, &data); !why.empty())
    return SayPairWaits(run, ticName, listingLine, why);
  if (std::string taken = MoveNotedPair(run, ticName, tic, listingLine, ticSeen, data);
      !taken.empty())
    SayPairWaits(run, ticName, listingLine, Settings().TOSS_DIR + " still holds " + taken);
}

// Past the limit a line has no effect; the listing is still read to its end.
void MoveListedFile(const std::string& line, MovRun& run) {
  std::string listingLine = UpperCase(line);
  std::string name = listingLine.substr(0, listingLine.find(' '));
  if (run.processed >= run.countLimit) return;
  ArrivalCheck seen;
  if (LeftAlone(run, name, &seen) || LeftForTicRun(run, name)) return;
  if (run.ticMode) return MoveTicPair(name, listingLine, seen, run);
  // The look just taken tells whether the name is an alias.
  const std::string* alias = seen.file.exists ? &seen.aliasedHostName : nullptr;
  if (FileWasPlaced(TransferFile(run, Settings().HOLD_DIR, Settings().TOSS_DIR, name,
                                 listingLine, alias, nullptr, &run.deletes)))
    ++run.processed;
}

}  // namespace

void MoveListedFiles(MovRun& run, const std::vector<std::string>& listing) {
  Must(platform::OpenForAppending(run.movLog, Settings().MovLogPath));
  run.ownFiles = FindOwnFiles(Places(), Settings().HOLD_DIR);
  if (run.ticMode)  // for the arrival of TIC files that wait
    for (const std::string& line : listing) run.listedLines.push_back(UpperCase(line));
  for (const std::string& line : listing) {
    if (platform::PendingSignal() != 0) break;  // a stop: the rest stays for the next run
    MoveListedFile(line, run);
  }
  run.processed -= DeleteDeferredSources(run.deletes);
  if (run.ticMode) EndPairNotes(run);
  Must(platform::Close(run.movLog));
}

// In TIC mode each TIC file stands for two files, and the counts are shown doubled.
void ShowMovSummary(MovRun& run, size_t listed) {
  long factor = run.ticMode ? 2 : 1;
  std::string line = NumberItem(static_cast<double>(run.processed * factor)) + "of" +
                     NumberItem(static_cast<double>(static_cast<long>(listed) * factor)) +
                     (run.ticMode ? "TIC file(s) processed..." : "file(s) processed...");
  platform::PrintLine();
  platform::PrintLine(line);
  WriteSystemLog(" ");
  WriteSystemLog(line);
  if (run.ticMode) FinishPostingMessage(run);
}

}  // namespace skav
