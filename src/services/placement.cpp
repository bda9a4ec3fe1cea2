// Placing a file: the size-checked copy, and the safe-directory alarm, one line in S-ALARM.MSG
// for every file placed in the safe directory, for the sysop or the BBS to pick up.
#include "services/placement.h"

#include "platform/platform.h"
#include "services/run_context.h"
#include "services/system_log.h"
#include "services/text.h"

namespace skav {

namespace {

// The failed step (its code kOk when every step worked).
platform::FileFailure AppendAlarmLine(const std::string& path, const std::string& line) {
  platform::TextFile file;
  if (platform::FileErrorCode code = platform::OpenForAppending(file, path))
    return {code, "opening", path};
  platform::FileErrorCode written = platform::WriteLine(file, line);
  platform::FileErrorCode closed = platform::Close(file);
  if (written != platform::kOk) return {written, "writing", path};
  if (closed != platform::kOk) return {closed, "closing", path};
  return {platform::kOk, "", path};
}

}  // namespace

CopyOutcome CopyChecked(const std::string& from, std::string_view target, const std::string& to) {
  CopyOutcome outcome;
  outcome.source = platform::GetFileInfo(from);
  platform::RunCommand("COPY " + from + " " + std::string(target) + " > NUL");
  outcome.copy = platform::GetFileInfo(to);
  return outcome;
}

bool CopyArrived(const CopyOutcome& outcome) {
  return outcome.copy.exists && !outcome.copy.isDirectory &&
         outcome.copy.size == outcome.source.size;
}

std::string CopyDestination(std::string_view directory) {
  std::string_view shorter = directory;
  if (!shorter.empty() && (shorter.back() == '\\' || shorter.back() == '/'))
    shorter.remove_suffix(1);
  if (shorter.empty() || shorter.back() == ':') return std::string(directory);
  return std::string(shorter);
}

void WriteSafeAlarm(std::string_view fileName) {
  std::string path = ctx.settings.INDEX_DIR + "S-ALARM.MSG";
  std::string line = "On " + ShortDate(platform::DateText()) + " at " +
                     HourMinute(platform::TimeText()) + " " + std::string(fileName) +
                     " was placed in the Safe Directory";
  platform::FileFailure failed = AppendAlarmLine(path, line);
  if (failed.code == platform::kOk) return;
  // The file is safe where it lies; only the alarm is missing. Say so, and go on.
  std::string failure = platform::FailureLine(failed);
  platform::PrintLine(failure);
  WriteSystemLog("  " + failure);
}

}  // namespace skav
