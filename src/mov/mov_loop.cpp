// SPDX-License-Identifier: GPL-2.0-or-later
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

void ShowLeftAlone(const std::string& why) {
  platform::SetColour(platform::kYellow);
  platform::PrintLine("* Left alone: " + why);
  platform::SetColour(platform::kGrey);
  WriteOpLine("Left", why);
}

// A file left alone gets a line that says why, which is returned (empty when it is not left
// alone); `seen` receives what the look at it found.
std::string WhyLeftAloneShown(const std::string& name, ArrivalCheck* seen = nullptr) {
  std::string why = WhyLeftAlone(ctx.mov.ownFiles, Settings().HOLD_DIR, name, RunSettling(), seen);
  if (!why.empty()) ShowLeftAlone(why);
  return why;
}

// A file mask that names the extension TIC (-f*.TIC) asks for TIC files themselves.
bool MaskNamesTicFiles() {
  const std::string& mask = ctx.mov.fileSpec;
  size_t dot = mask.find('.');
  return dot != std::string::npos && UpperCase(mask.substr(dot + 1)) == "TIC";
}

// Outside TIC mode a TIC file that a wildcard matched (-f*.*) stays for the TIC run: moved
// alone it would reach the toss directory before its data file, or without it.
bool LeftForTicRun(const std::string& name) {
  if (ctx.mov.ticMode || !name.ends_with(".TIC") || MaskNamesTicFiles()) return false;
  ShowLeftAlone(name + " is a TIC file: MOV -fTIC moves it with its data file");
  return true;
}

bool LeftAlone(const std::string& name, ArrivalCheck* seen = nullptr) {
  return !WhyLeftAloneShown(name, seen).empty();
}

// Why a TIC file whose data file is not usable waits: a missing data file may be in SAFE_DIR.
std::string WhyUnusable(const TicInfo& tic) {
  if (tic.dataMissing)
    if (std::string diverted = DivertedText(tic.waitsFor); !diverted.empty()) return diverted;
  return ctx.mov.stayReason;
}

// A TIC file and the data file it names are moved as a pair, whole, or wait together in
// HOLD_DIR with a line that says why; only the TIC file counts. The looks just taken at both
// name them in the pair's note.
void MoveTicPair(const std::string& ticName, const std::string& listingLine,
                 const platform::FileInfo& ticFile) {
  TicInfo tic = ReadTicFile(ticName);
  if (tic.dataFile.empty()) return SayPairWaits(ticName, listingLine, WhyUnusable(tic));
  ArrivalCheck data;
  if (std::string why = WhyLeftAloneShown(tic.dataFile, &data); !why.empty())
    return SayPairWaits(ticName, listingLine, why);
  if (std::string taken = MoveNotedPair(ticName, tic, listingLine, ticFile, data.file);
      !taken.empty())
    SayPairWaits(ticName, listingLine, Settings().TOSS_DIR + " still holds " + taken);
}

// Past the limit a line has no effect; the listing is still read to its end.
void MoveListedFile(const std::string& line) {
  std::string listingLine = UpperCase(line);
  std::string name = listingLine.substr(0, listingLine.find(' '));
  if (ctx.mov.processed >= ctx.mov.countLimit) return;
  ArrivalCheck seen;
  if (LeftAlone(name, &seen) || LeftForTicRun(name)) return;
  if (ctx.mov.ticMode) return MoveTicPair(name, listingLine, seen.file);
  // The look just taken tells whether the name is an alias.
  const std::string* alias = seen.file.exists ? &seen.aliasedHostName : nullptr;
  if (FileWasPlaced(
          TransferFile(Settings().HOLD_DIR, Settings().TOSS_DIR, name, listingLine, alias)))
    ++ctx.mov.processed;
}

}  // namespace

void MoveListedFiles(const std::vector<std::string>& listing) {
  Must(platform::OpenForAppending(ctx.movLog, Settings().MovLogPath));
  ctx.mov.ownFiles = FindOwnFiles(Places(), Settings().HOLD_DIR);
  if (ctx.mov.ticMode)  // for the arrival of TIC files that wait
    for (const std::string& line : listing) ctx.mov.listedLines.push_back(UpperCase(line));
  for (const std::string& line : listing) {
    if (platform::PendingSignal() != 0) break;  // a stop: the rest stays for the next run
    MoveListedFile(line);
  }
  if (ctx.mov.ticMode) EndPairNotes();
  Must(platform::Close(ctx.movLog));
}

// In TIC mode each TIC file stands for two files, and the counts are shown doubled.
void ShowMovSummary(size_t listed) {
  long factor = ctx.mov.ticMode ? 2 : 1;
  std::string line = NumberItem(static_cast<double>(ctx.mov.processed * factor)) + "of" +
                     NumberItem(static_cast<double>(static_cast<long>(listed) * factor)) +
                     (ctx.mov.ticMode ? "TIC file(s) processed..." : "file(s) processed...");
  platform::PrintLine();
  platform::PrintLine(line);
  WriteSystemLog(" ");
  WriteSystemLog(line);
  if (ctx.mov.ticMode) FinishPostingMessage();
}

}  // namespace skav
