// SPDX-License-Identifier: GPL-2.0-or-later
// The setting checks: every configured directory and log must take a file before the run
// touches anything. With -v the run ends after them (verification mode).
#include "config/config.h"
#include "services/own_files.h"
#include "services/screen_header.h"
#include "services/text.h"

namespace skav {

namespace {

constexpr std::string_view kTestFile = "SKAV.TMP";

void RunEveryCheck() {
  // The directory a pass takes every file of: a drive's root would hand it the whole drive (an
  // empty SATELITE_IN= is "\").
  bool mov = Switches().command == Command::Mov;
  WriteCheck("SATELITE_DIR=", Settings().SATELITE_IN, kTestFile, mov ? "" : "an inbound");
  WriteCheck("HOLD_DIR=", Settings().HOLD_DIR, kTestFile, mov ? "a hold" : "");
  WriteCheck("TOSS_DIR=", Settings().TOSS_DIR, kTestFile);
  WriteCheck("SAFE_DIR=", Settings().SAFE_DIR, kTestFile);
  WriteCheck("INDEX_DIR=", Settings().INDEX_DIR, kTestFile);
  if (Settings().IndexFile != Settings().INDEX_DIR + "SKAV.IDX")
    WriteCheck("Alternate Index to: ", Settings().IndexFile, "");
  WriteCheck("SKAV.LOG=", Settings().SystemLogPath, "");
  WriteCheck("SMOV.LOG=", Settings().MovLogPath, "");
  WriteCheck("UPLDMSTR.LOG=", Settings().UploadLogPath, "");
  WriteCheck("SEM_DIR=", Settings().SEM_DIR, kTestFile);
  WriteCheck("UNK_DIR=", Settings().UNK_DIR, kTestFile);
  WriteCheck("UPLD_FILE=", platform::DosDirectoryPart(Settings().UPLD_FILE), kTestFile);
}

// What the BBS start decision and log culling will do with these settings.
void ShowPlans() {
  if (!Settings().START_BBS.empty())
    platform::PrintLine(std::string(kBbsStartName) + " will be created from " +
                        Settings().START_BBS + " for" + NumberText(Settings().BBS_RUN) + " hours.");
  if (Settings().REC_ALL)
    platform::PrintLine(std::string(kBbsStartName) + " will be created if all mail is received");
  if (Settings().LOG_SIZE != 0)
    platform::PrintLine("Log culling at" + NumberText(static_cast<double>(Settings().LOG_SIZE)) +
                        " lines");
  // The default of 48 hours goes unsaid, as the other defaults do.
  if (Settings().TIC_WAIT > 0 && Settings().TIC_WAIT != KeySettings{}.TIC_WAIT)
    platform::PrintLine("Alarm for a TIC file waiting over" +
                        NumberText(static_cast<double>(Settings().TIC_WAIT)) + " hours");
  if (Settings().TIC_WAIT <= 0) platform::PrintLine("No alarm for TIC files that wait");
}

// A line that misspells a key no line sets fails like a check: the run would go on without the
// setting the sysop meant (a BBS directory checked for an inbound one).
void RefuseMisspellings(const std::vector<IdleLine>& idle) {
  for (const IdleLine& line : idle) {
    if (line.misspelt.empty()) continue;
    std::string text = MisspeltLineText(line);
    platform::SetColour(platform::kYellow);
    platform::PrintLine(FitToScreen(text));
    platform::SetColour(platform::kGrey);
    platform::Beep();
    ChecksForStartUp().Lines.push_back(text);
    ++ChecksForStartUp().CheckFailures;
  }
}

// A missing SATELITE_IN= line (often a misspelt one) leaves DUP checking where it was started.
void ShowInboundIfCurrentDirectory() {
  if (Settings().SATELITE_IN.empty())
    platform::PrintLine("SATELITE_IN is not set: DUP checks the current directory.");
}

// The directories whose files SKAV moves, deletes or follows notes from: anyone else who can
// write one can plant files there. A warning, not a failure.
void ShowDirectoriesOthersWrite() {
  const RunSettings& s = Settings();
  const std::pair<std::string_view, const std::string&> places[] = {
      {"INDEX_DIR=", s.INDEX_DIR}, {"HOLD_DIR=", s.HOLD_DIR},
      {"TOSS_DIR=", s.TOSS_DIR},   {"SAFE_DIR=", s.SAFE_DIR}};
  for (const auto& [label, directory] : places) {
    if (directory.empty()) continue;
    platform::FileInfo info = platform::DirectoryInfo(directory);
    bool ownerElse = info.owner != platform::RunUser() && (info.permissions & 0200);
    if (info.isDirectory && (ownerElse || (info.permissions & 0022)))
      platform::PrintLine(std::string(label) + directory + " ...other users can write it");
  }
}

// Rows 3 to 21 are blanked from the bottom up; the banner stays.
void BlankCheckLines() {
  for (int row = 21; row >= 3; --row) {
    platform::Locate(row, 1);
    platform::PrintLine(std::string(78, ' '));
  }
}

// A directory takes a test file: created under a scratch name of this run's own (two runs
// checking the same directory at once must not meet in one file) and deleted again.
std::optional<platform::Failure> CheckDirectory(std::string_view place, std::string_view testFile) {
  std::string scratch;
  if (std::optional<platform::Failure> failed =
          platform::CreateScratchFile(std::string(place) + std::string(testFile), scratch))
    return failed;
  return platform::DeleteFile(scratch);
}

// A file is opened for appending, and so created when missing, and kept.
std::optional<platform::Failure> CheckLogFile(std::string_view place) {
  platform::TextFile file;
  if (std::optional<platform::Failure> failed = platform::OpenForAppending(file, place))
    return failed;
  return platform::Close(file);
}

// A failed check: its line completed with the reason and kept for the log, and counted.
void FailCheck(const std::string& text, std::string_view reason, std::string_view hostPath) {
  ReportCheckFailure(reason, hostPath);
  CheckState& checks = ChecksForStartUp();
  checks.Lines.push_back(text + " ..." + std::string(reason) + platform::HostPathNote(hostPath));
  ++checks.CheckFailures;
}

}  // namespace

void WriteCheck(std::string_view label, std::string_view place, std::string_view testFile,
                std::string_view rootRefusedAs) {
  std::string text = std::string(label) + std::string(place);
  if (testFile != kTestFile) text += testFile;
  platform::Print(text);
  // A file that cannot be closed, or a test file that cannot be deleted again, fails the check
  // too: the run would meet the same trouble in its work.
  // The directory a pass takes files from is read before the test file changes it: its time then
  // tells a file's arrival from later changes to it.
  if (!rootRefusedAs.empty()) platform::WatchDirectory(place);
  if (!rootRefusedAs.empty() && platform::IsRootDirectory(place))
    return FailCheck(text, "Refused: a drive's root is never " + std::string(rootRefusedAs) +
                               " directory", "");
  bool directory = testFile == kTestFile;
  if (std::optional<platform::Failure> failed = directory
                                       ? CheckDirectory(place, testFile)
                                       : CheckLogFile(std::string(place) + std::string(testFile)))
    // The host path tried: the directory itself, or the file.
    return FailCheck(text, FileErrorReason(failed->code),
                     platform::HostPathShown(std::string(place) +
                                             (directory ? "" : std::string(testFile))));
  platform::PrintLine(" ...OK");
  ChecksForStartUp().Lines.push_back(text + " ...OK");
}

void CheckSettings(const std::vector<IdleLine>& idle) {
  bool verify = Switches().verify;
  if (verify) {
    PrintTitle("Configuration Verification Requested.");
    platform::PrintLine();
  }
  RunEveryCheck();
  RefuseMisspellings(idle);
  ShowPlans();
  if (verify) {
    ShowIgnoredInput(idle);
    ShowInboundIfCurrentDirectory();
    ShowDirectoriesOthersWrite();
  }
  if (ChecksForStartUp().CheckFailures != 0) {
    for (int i = 0; i < 10; ++i) {
      platform::Beep();
      platform::Pause(1);
      platform::StopIfSignalled();
    }
    platform::EndRun(kExitConfiguration);
  }
  if (verify) {
    platform::PrintLine();
    PrintTitle("Verification Complete.");
    platform::EndRun(kExitDone);
  }
  BlankCheckLines();
}

}  // namespace skav
