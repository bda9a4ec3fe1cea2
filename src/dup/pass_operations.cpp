// The file operations of the check pass. Each one either is done or shows and logs why not and
// leaves the file where it was; the caller then writes no index record, so that the next run
// looks at the file again. A copy counts as done only when it has arrived with the source's size.
#include "config/config.h"
#include "dup/dup.h"
#include "services/placement.h"
#include "services/system_log.h"

namespace skav {

void ReportPassFailure(std::string_view name, std::string_view what, std::string_view reason,
                       std::string_view detail) {
  std::string failure = "* " + std::string(what) + ": " + std::string(reason);
  platform::Print(name);
  platform::SetColour(platform::kYellow);
  platform::PrintAtNextZone(failure);
  platform::SetColour(platform::kGrey);
  platform::PrintLine();
  WriteSystemLog("  " + failure + (detail.empty() ? "" : " ") + std::string(detail));
}

bool RenameForPass(std::string_view name, std::string_view what, const std::string& from,
                   const std::string& to) {
  platform::FileErrorCode code = platform::RenameFile(from, to);
  if (code == platform::kOk) return true;
  ReportPassFailure(name, what, platform::ErrorText(code), "renaming " + from + " to " + to);
  return false;
}

bool DeleteForPass(std::string_view name, std::string_view what, const std::string& path) {
  platform::FileErrorCode code = platform::DeleteFile(path);
  if (code == platform::kOk) return true;
  ReportPassFailure(name, what, platform::ErrorText(code), "deleting " + path);
  return false;
}

bool CopyForPass(std::string_view name, std::string_view what, const std::string& directory) {
  std::string to = directory + std::string(name);
  std::string failure = CopyFailure(CopyChecked(ctx.settings.SATELITE_IN + std::string(name), to));
  if (failure.empty()) return true;
  ReportPassFailure(name, what, failure, "at " + to);
  return false;
}

bool ClearSafeCopy(std::string_view name, std::string_view what) {
  std::string path = ctx.settings.SAFE_DIR + std::string(name);
  if (!platform::GetFileInfo(path).exists) return true;
  return DeleteForPass(name, what, path);
}

bool HasSafeDirectory(std::string_view name, std::string_view what) {
  if (ctx.settings.SAFE_DIR.empty()) {
    ReportPassFailure(name, what, "no SAFE_DIR= line", "in the configuration");
    return false;
  }
  platform::HostPath safe = platform::ResolvePath(ctx.settings.SAFE_DIR + std::string(name));
  platform::HostPath inbound = platform::ResolvePath(ctx.settings.SATELITE_IN + std::string(name));
  if (ctx.settings.SAFE_DIR == ctx.settings.SATELITE_IN || safe.host == inbound.host) {
    ReportPassFailure(name, what, "SAFE_DIR is the inbound directory", ctx.settings.SAFE_DIR);
    return false;
  }
  return true;
}

}  // namespace skav
