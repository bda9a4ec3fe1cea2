// SPDX-License-Identifier: GPL-2.0-or-later
// Which DOS is running, and so which column layout DIR output has: the lines that VER writes,
// each looked up in the VER line table.
#include "app/app_internal.h"
#include "config/config.h"
#include "services/text.h"

namespace skav {

namespace {

// What the operator is shown in failure lines: the file VER writes to, whatever scratch name it
// has on the host (two runs started together must not share one file).
constexpr const char* kScratch = "SKAV.TMP";

// VER written into a scratch file of the current directory of this run's own: its DOS path. A
// current directory that this user cannot write (cron's "/") is named, with what to do.
std::string WriteVerOutput() {
  std::string scratch;
  platform::FileErrorCode code = platform::CodeOf(platform::CreateScratchFile(kScratch, scratch));
  if (code == platform::kPermissionDenied)
    platform::FailRun(code, "creating",
                      std::string(kScratch) + " in " + platform::HostWorkingDirectory() +
                          ": run SKAV from a directory this user can write, such as the BBS"
                          " directory (cd there first, as the recipes do)");
  platform::Must(code, "creating", kScratch);
  platform::RunCommand("VER > " + scratch);
  return scratch;
}

// The layout from the lines VER wrote; the failed step, if any.
std::optional<platform::Failure> ReadVerOutput(const std::string& scratch) {
  platform::TextFile file;
  // Each failure names the scratch file as the command line did.
  if (std::optional<platform::Failure> failed = platform::OpenForReading(file, scratch))
    return platform::Failure{failed->code, "opening", kScratch};
  std::string line;
  while (platform::ReadLine(file, line))
    SettingsForStartUp().DirLayout =
        platform::VerTableCode(UpperCase(line), Settings().DirLayout);
  platform::FileErrorCode read = file.error;
  std::optional<platform::Failure> closed = platform::Close(file);
  if (read != platform::kOk) return platform::Failure{read, "reading", kScratch};
  if (closed) return platform::Failure{closed->code, "closing", kScratch};
  return {};
}

}  // namespace

// The scratch file goes whatever happened to its reading, so that a failed run leaves none.
void DetectDirLayout() {
  SettingsForStartUp().DirLayout.clear();
  std::string scratch = WriteVerOutput();
  std::optional<platform::Failure> failed = ReadVerOutput(scratch);
  std::optional<platform::Failure> deleted = platform::DeleteFile(scratch);
  platform::Must(failed);
  if (deleted) platform::FailRun(deleted->code, "deleting", kScratch);
}

}  // namespace skav
