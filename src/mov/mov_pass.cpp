// SPDX-License-Identifier: GPL-2.0-or-later
// The MOV pass: the count limit and the file specification from the command line, the screen
// and system log lines that open the pass, and the listing of the origination directory.
#include "config/config.h"
#include "mov/mov.h"
#include "mov/mov_internal.h"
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

std::string TryingText(const MovRun& run) {
  return "Trying to move" + run.countText + " file(s) matching filespec " + run.fileSpec;
}

std::string FromToText() {
  return "From: " + Settings().HOLD_DIR + "  To: " + Settings().TOSS_DIR;
}

void LogPassStart(const MovRun& run) {
  WriteSystemLog(" " + TryingText(run));
  WriteSystemLog(" " + FromToText());
  WriteSystemLog(" ");
}

void ShowPassStart(const MovRun& run) {
  platform::PrintLine();
  platform::PrintLine(TryingText(run));
  platform::PrintLine(FromToText());
  platform::PrintLine();
  platform::PrintLine("Working...");
}

// DIR writes where the cursor stands; "Working..." is written again over whatever it left, and
// everything after starts on its row.
std::vector<std::string> ListOrigination(const MovRun& run, long long& leftForLater) {
  platform::Locate(kWorkingRow, 1);
  RunListingDir(Settings().INDEX_DIR, Settings().HOLD_DIR + run.fileSpec);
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

void ChooseFileSpecification(MovRun& run) {
  run.fileSpec = "0000FFFF.*";
  run.ticMode = false;
  if (!Switches().fileSpec) return;
  run.fileSpec = *Switches().fileSpec;
  if (run.fileSpec == "TIC") {
    run.fileSpec = "*.TIC";
    run.ticMode = true;
  }
}

std::string MatchFileText(std::string_view dataFile, std::string_view ticFile) {
  std::string text = std::string(15, ' ') + "Match File for ";
  text.replace(0, std::min(dataFile.size(), text.size()), dataFile.substr(0, text.size()));
  return text + std::string(ticFile);
}

void TakeSwitches(MovRun& run) {
  run.countLimit = CountLimit(Switches());
  run.countText = CountText(run.countLimit);
  run.keepSource = Switches().keep;
  run.posting = Switches().post;
  ChooseFileSpecification(run);
}

namespace {

void MovePass(MovRun& run) {
  CompleteNotedAlarm(Places());
  CompleteNotedCopies();
  if (run.ticMode) ResumeTicWork(run);
  LogPassStart(run);
  ShowPassStart(run);
  long long leftForLater = 0;
  const std::vector<std::string> listing = ListOrigination(run, leftForLater);
  ReportLeftForLater(leftForLater);
  ReportFilesLeftAlone();
  if (listing.empty()) {
    ReportNothingToMove();
    if (run.ticMode) FinishPostingMessage(run);  // one that a killed run left unfinished
    return;
  }
  MoveListedFiles(run, listing);
  ShowMovSummary(run, listing.size());
}

}  // namespace

void RunMovPass() {
  ctx.movFilesProcessed = 0;
  ShowScreenHeader();
  MovRun run;
  TakeSwitches(run);
  // Counted as it goes, for the log culling after a pass that a failure ended.
  struct Counted {
    const MovRun& run;
    ~Counted() { ctx.movFilesProcessed = run.processed; }
  } counted{run};
  MovePass(run);
}

long MovFilesProcessed() { return ctx.movFilesProcessed; }

}  // namespace skav
