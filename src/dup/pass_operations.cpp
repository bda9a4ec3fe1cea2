// SPDX-License-Identifier: GPL-2.0-or-later
// The file operations of the check pass. Each one either is done or shows and logs why not (the
// log naming the host paths too) and leaves the file where it was; the caller then writes no
// index record, so that the next run looks at the file again. A copy counts as done only when it
// has arrived with the source's size.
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

Destination InboundFileIn(const std::string& directory, std::string_view name) {
  return DestinationOf(directory, Settings().SATELITE_IN + std::string(name), name);
}

bool RenameForPass(std::string_view name, std::string_view what, const std::string& directory) {
  std::string from = Settings().SATELITE_IN + std::string(name);
  Destination to = InboundFileIn(directory, name);
  std::optional<platform::Failure> failed = platform::RenameFile(from, to.path);
  if (!failed) return true;
  ReportPassFailure(name, what, platform::ErrorText(failed->code),
                    "renaming " + platform::PathWithHost(from) + " to " +
                        platform::PathWithHost(to.shown));
  return false;
}

bool DeleteForPass(std::string_view name, std::string_view what, const std::string& path) {
  std::optional<platform::Failure> failed = platform::DeleteFile(path);
  if (!failed) return true;
  ReportPassFailure(name, what, platform::ErrorText(failed->code),
                    "deleting " + platform::PathWithHost(path));
  return false;
}

bool CopyAndDeleteForPass(std::string_view name, std::string_view what,
                          const std::string& directory, bool keep) {
  std::string source = Settings().SATELITE_IN + std::string(name);
  Destination to = InboundFileIn(directory, name);
  std::optional<PlacingFailure> failed = CopyIntoPlace(source, to.path, keep);
  if (!failed) return true;
  if (failed->copying)
    ReportPassFailure(name, what, failed->reason,
                      "at " + platform::PathWithHost(to.shown) + failed->takeBack);
  else
    ReportPassFailure(name, "Not deleted", failed->reason,
                      "deleting " + platform::PathWithHost(source) + failed->takeBack);
  return false;
}

bool SourceKeptForCopy(std::string_view name) {
  std::string source = Settings().SATELITE_IN + std::string(name);
  std::optional<platform::Failure> refused = SourceDeleteRefused(source);
  if (!refused) return false;
  ReportPassFailure(name, "Not deleted", platform::ErrorText(refused->code),
                    "deleting " + platform::PathWithHost(source));
  return true;
}

bool ClearSafeCopy(std::string_view name, std::string_view what) {
  std::optional<platform::Failure> failed =
      ClearSafeName(InboundFileIn(Settings().SAFE_DIR, name), false, false);
  if (!failed) return true;
  ReportPassFailure(name, what, platform::ErrorText(failed->code),
                    failed->operation + " " + platform::PathWithHost(failed->path));
  return false;
}

bool HasSafeDirectory(std::string_view name, std::string_view what) {
  if (Settings().SAFE_DIR.empty()) {
    ReportPassFailure(name, what, "no SAFE_DIR= line", "in the configuration");
    return false;
  }
  platform::HostPath safe = platform::ResolvePath(InboundFileIn(Settings().SAFE_DIR, name).path);
  platform::HostPath inbound = platform::ResolvePath(Settings().SATELITE_IN + std::string(name));
  if (Settings().SAFE_DIR == Settings().SATELITE_IN || safe.host == inbound.host) {
    ReportPassFailure(name, what, "SAFE_DIR is the inbound directory", Settings().SAFE_DIR);
    return false;
  }
  return true;
}

}  // namespace skav
