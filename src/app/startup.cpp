// SPDX-License-Identifier: GPL-2.0-or-later
// Start-up: everything between the program being started and the busy semaphore. A stop signal
// ends it at its next step: nothing is held or changed yet that would need undoing.
#include "app/app_internal.h"
#include "config/config.h"
#include "services/screen_header.h"
#include "services/text.h"

namespace skav {

void ReadCommandLine(std::string_view commandTail) {
  SwitchesForStartUp() = ParseCommandLine(commandTail);
}

std::string ScanEnvironment(const std::vector<std::string>& entries) {
  std::string directory;
  for (const std::string& entry : entries) {
    if (entry.empty()) break;
    if (entry.starts_with("SKAV=")) directory = entry.substr(5);
    if (entry.starts_with("DIRCMD=")) SettingsForStartUp().SavedDirCmd = entry.substr(7);
  }
  return directory;
}

std::string ConfigPathFromEnvironment(std::string_view directory) {
  std::string dir = TrimLeadingBlanks(TrimTrailingBlanks(UpperCase(directory)));
  return dir.empty() ? std::string() : WithTrailingBackslash(dir) + "SKAV.CFG";
}

std::string ConfigPathFromSwitch(const std::string& path) {
  // The value is the whole file path: nothing is added to it.
  const std::optional<std::string>& named = Switches().configPath;
  if (!named) return path;
  SettingsForStartUp().ConfigFromSwitch = !named->empty();
  return *named;
}

void ApplyDosSwitch() {
  if (!Settings().DirLayout.empty()) return;  // VER named a known DOS: the switch is ignored
  if (Switches().dosLayout) SettingsForStartUp().DirLayout = *Switches().dosLayout;
}

void SetAsideDirCmd() {
  SettingsForStartUp().SavedDirCmd = UpperCase(Settings().SavedDirCmd);
  if (!Settings().SavedDirCmd.empty()) platform::RemoveChildVariable("DIRCMD");
}

// A run as root on a tree that another user owns (INDEX_DIR's owner) runs as that user from
// before its first write on, so that the timer's, cron's and binkd's runs can still write every
// file it leaves. Where the host refuses the change, the run ends before it touches anything.
void RunAsTreeOwner() {
  const std::string& dir = Settings().INDEX_DIR;
  platform::OwnerChange change;
  std::optional<platform::Failure> failed = platform::BecomeOwnerOf(dir, change);
  std::string shown = dir.empty() ? "the current directory" : dir;
  if (failed) {
    platform::PrintLine("INDEX_DIR " + shown + " belongs to " + change.user +
                        ", and this run cannot become that user: " +
                        platform::ErrorText(failed->code) +
                        ". Run SKAV as " + change.user + " (sudo -u " + change.user + " skav ...).");
    platform::EndRun(kExitConfiguration);
  }
  if (change.changed)
    platform::PrintLine("Running as " + change.user + ", the owner of " + shown + ".");
}

std::optional<platform::Failure> ReadConfigurationAt(const std::string& path,
                                                     const std::string& readingLine) {
  platform::TextFile file;
  if (std::optional<platform::Failure> failed = platform::OpenForReading(file, path)) return failed;
  SettingsForStartUp().ConfigPath = path;
  platform::PrintLine(readingLine);
  platform::PrintLine();
  std::vector<IdleLine> idle;
  std::optional<platform::Failure> failed = ReadSettings(file, &idle);
  platform::Close(file);
  if (failed) return failed;
  SettingsForStartUp().IdleLines = idle;  // named by the run header, or by -v
  RunAsTreeOwner();
  CheckSettings(idle);
  return {};
}

void ReadConfigurationFile(const std::string& path) {
  if (!path.empty()) {
    std::optional<platform::Failure> failed = ReadConfigurationAt(path, "Reading " + path);
    if (!failed) return;
    if (failed->code == platform::kPermissionDenied) ShowBusyCopyScreen();  // another copy holds it
    SettingsForStartUp().TriedConfigPath = path;
    // A file named with -c is the one meant: another one is never read in its place.
    if (Settings().ConfigFromSwitch) ShowFatalConfigurationScreen();
  }
  std::optional<platform::Failure> failed =
      ReadConfigurationAt("SKAV.CFG", "Reading SKAV.CFG in current directory.");
  if (!failed) return;
  if (failed->code == platform::kPermissionDenied) ShowBusyCopyScreen();
  ShowFatalConfigurationScreen();
}

void StartUp(std::string_view commandTail) {
  platform::ClearScreen();
  ShowBanner();
  ReadCommandLine(commandTail);
  AnswerHelpRequest();
  platform::StopIfSignalled();
  std::string path = ConfigPathFromEnvironment(ScanEnvironment(platform::EnvironmentEntries()));
  path = ConfigPathFromSwitch(path);
  DetectDirLayout();
  platform::StopIfSignalled();
  ApplyDosSwitch();
  if (Settings().DirLayout.empty()) ShowDosFailureScreen();
  SetAsideDirCmd();
  try {
    ReadConfigurationFile(path);
  } catch (const platform::RunEnded&) {
    // Verification mode writes no log; a run that failed its checks says why in it.
    if (Checks().CheckFailures != 0 && !Switches().verify) LogFailedChecks();
    throw;
  }
  platform::StopIfSignalled();
}

}  // namespace skav
