// SPDX-License-Identifier: GPL-2.0-or-later
// The MOV pass: the count limit and the file specification from the command line, the screen
// and system log lines that open the pass, and the listing of the origination directory.
#include "config/config.h"
#include "mov/mov.h"
#include "services/host_names.h"
#include "services/listing.h"
#include "services/placement.h"
#include "services/screen_header.h"
#include "services/system_log.h"
#include "services/text.h"

namespace skav {

namespace {

constexpr long long kMostFiles = 500;
constexpr int kWorkingRow = 8;

std::string TryingText() {
  return "Trying to move" + ctx.mov.countText + " file(s) matching filespec " + ctx.mov.fileSpec;
}

std::string FromToText() {
  return "From: " + Settings().HOLD_DIR + "  To: " + Settings().TOSS_DIR;
}

void LogPassStart() {
  WriteSystemLog(" " + TryingText());
  WriteSystemLog(" " + FromToText());
  WriteSystemLog(" ");
}

void ShowPassStart() {
  platform::PrintLine();
  platform::PrintLine(TryingText());
  platform::PrintLine(FromToText());
  platform::PrintLine();
  platform::PrintLine("Working...");
}

// DIR writes where the cursor stands; "Working..." is written again over whatever it left, and
// everything after starts on its row.
std::vector<std::string> ListOrigination(long long& leftForLater) {
  platform::Locate(kWorkingRow, 1);
  RunListingDir(Settings().INDEX_DIR, Settings().HOLD_DIR + ctx.mov.fileSpec);
  platform::Locate(kWorkingRow, 1);
  platform::Print("Working..." + std::string(38, ' '));
  platform::Locate(kWorkingRow, 1);
  return BuildDirListing(Settings().DirLayout, Settings().INDEX_DIR, &leftForLater);
}

// What DIR cannot list never moves; each run names it, with the reason.
void ReportFilesLeftAlone() {
  for (const platform::UnlistedName& entry : NamesLeftAlone(Settings().HOLD_DIR)) {
    std::string text = CannotBeListedText(entry);
    platform::SetColour(platform::kYellow);
    platform::PrintLine("* Left alone: " + text);
    platform::SetColour(platform::kGrey);
    WriteOpLine("Left", text);
  }
}

void ReportNothingToMove() {
  platform::PrintLine("No matching file(s) found...");
  WriteSystemLog(" No matching file(s) found...");
}

}  // namespace

long long CountLimit(const CommandLine& command) {
  return command.number == 0 ? kMostFiles : command.number;
}

std::string CountText(long long countLimit) {
  std::string text = NumberText(static_cast<double>(countLimit));
  return text == " 500" ? " all" : text;
}

void ChooseFileSpecification() {
  ctx.mov.fileSpec = "0000FFFF.*";
  ctx.mov.ticMode = false;
  if (!Switches().fileSpec) return;
  ctx.mov.fileSpec = *Switches().fileSpec;
  if (ctx.mov.fileSpec == "TIC") {
    ctx.mov.fileSpec = "*.TIC";
    ctx.mov.ticMode = true;
  }
}

std::string MatchFileText(std::string_view dataFile, std::string_view ticFile) {
  std::string text = std::string(15, ' ') + "Match File for ";
  text.replace(0, std::min(dataFile.size(), text.size()), dataFile.substr(0, text.size()));
  return text + std::string(ticFile);
}

void RunMovPass() {
  ctx.mov = MovPassState{};
  ShowScreenHeader();
  ctx.mov.countLimit = CountLimit(Switches());
  ctx.mov.countText = CountText(ctx.mov.countLimit);
  ChooseFileSpecification();
  CompleteNotedAlarm(Places());
  if (ctx.mov.ticMode) ResumeTicWork();
  LogPassStart();
  ShowPassStart();
  long long leftForLater = 0;
  const std::vector<std::string> listing = ListOrigination(leftForLater);
  ReportLeftForLater(leftForLater);
  ReportFilesLeftAlone();
  if (listing.empty()) {
    ReportNothingToMove();
    if (ctx.mov.ticMode) FinishPostingMessage();  // one that a killed run left unfinished
    return;
  }
  MoveListedFiles(listing);
  ShowMovSummary(listing.size());
}

long MovFilesProcessed() { return ctx.mov.processed; }

}  // namespace skav
