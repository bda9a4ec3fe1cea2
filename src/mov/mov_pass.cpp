// The MOV pass: the count limit and the file specification from the command line, the screen
// and system log lines that open the pass, and the listing of the origination directory.
#include "config/config.h"
#include "mov/mov.h"
#include "services/listing.h"
#include "services/screen_header.h"
#include "services/system_log.h"
#include "services/text.h"

namespace skav {

MovPassState movPass;

namespace {

constexpr long long kMostFiles = 500;
constexpr int kWorkingRow = 8;

std::string TryingText() {
  return "Trying to move" + movPass.countText + " file(s) matching filespec " + movPass.fileSpec;
}

std::string FromToText() { return "From: " + settings.HOLD_DIR + "  To: " + settings.TOSS_DIR; }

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
void ListOrigination() {
  platform::Locate(kWorkingRow, 1);
  platform::RunCommand("DIR " + settings.HOLD_DIR + movPass.fileSpec + " > " + settings.INDEX_DIR +
                       "ASKAVDIR.TMP");
  platform::Locate(kWorkingRow, 1);
  platform::Print("Working..." + std::string(38, ' '));
  platform::Locate(kWorkingRow, 1);
  BuildDirListing();
}

void ReportNothingToMove() {
  platform::PrintLine("No matching file(s) found...");
  WriteSystemLog(" No matching file(s) found...");
}

}  // namespace

long long CountLimit(std::string_view commandLine) {
  long long limit =
      WholeNumber(ReadNumber(commandLine.substr(std::min<size_t>(3, commandLine.size()))));
  return limit == 0 ? kMostFiles : limit;
}

std::string CountText(long long countLimit) {
  std::string text = NumberText(static_cast<double>(countLimit));
  return text == " 500" ? " all" : text;
}

void ChooseFileSpecification() {
  movPass.fileSpec = "0000FFFF.*";
  movPass.ticMode = false;
  if (!HasSwitch(" -F")) return;
  movPass.fileSpec = SwitchValue(" -F");
  if (movPass.fileSpec == "TIC") {
    movPass.fileSpec = "*.TIC";
    movPass.ticMode = true;
  }
}

std::string MatchFileText(std::string_view dataFile, std::string_view ticFile) {
  std::string text = std::string(15, ' ') + "Match File for ";
  text.replace(0, std::min(dataFile.size(), text.size()), dataFile.substr(0, text.size()));
  return text + std::string(ticFile);
}

void RunMovPass() {
  movPass = MovPassState{};
  ShowScreenHeader();
  movPass.countLimit = CountLimit(settings.CommandLine);
  movPass.countText = CountText(movPass.countLimit);
  ChooseFileSpecification();
  LogPassStart();
  ShowPassStart();
  ListOrigination();
  if (ListingTable[1].empty()) return ReportNothingToMove();
  MoveListedFiles();
  ShowMovSummary();
}

long MovFilesProcessed() { return movPass.processed; }

void ResetMovState() {
  movPass = MovPassState{};
  platform::Close(MovLog);
  MovLog.path.clear();
}

}  // namespace skav
