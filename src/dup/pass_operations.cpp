// SPDX-License-Identifier: GPL-2.0-or-later
// The file operations of the check pass. Each one either is done or shows and logs why not (the
// log naming the host paths too) and leaves the file where it was; the caller then writes no
// index record, so that the next run looks at the file again. A copy counts as done only when it
// has arrived with the source's size.
#include "config/config.h"
#include "dup/dup_internal.h"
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

Destination InboundFileIn(const std::string& directory, const InboundFile& file) {
  // The host name behind an alias is known from the file's lookup: the path is not resolved
  // again for it.
  return DestinationOf(directory, Settings().SATELITE_IN + file.name, file.name, &file.hostName);
}

std::optional<platform::Failure> RenameForPass(const InboundFile& file,
                                               const std::string& directory) {
  std::string from = Settings().SATELITE_IN + file.name;
  Destination to = InboundFileIn(directory, file);
  std::optional<platform::Failure> failed = platform::RenameFile(from, to.path);
  if (!failed) return std::nullopt;
  // The line names both ends of the rename, each with its host path.
  return platform::Failure{failed->code, "renaming " + platform::PathWithHost(from) + " to",
                           to.shown};
}

std::optional<platform::Failure> DeleteForPass(const std::string& path) {
  std::optional<platform::Failure> failed = platform::DeleteFile(path);
  if (!failed) return std::nullopt;
  return platform::Failure{failed->code, "deleting", path};
}

void ReportPassFailure(std::string_view name, std::string_view what,
                       const platform::Failure& failed) {
  ReportPassFailure(name, what, platform::ErrorText(failed.code),
                    failed.operation + " " + platform::PathWithHost(failed.path));
}

bool CopyAndDeleteForPass(const InboundFile& file, std::string_view what,
                          const std::string& directory, bool keep, CopyOutcome* made) {
  const std::string& name = file.name;
  std::string source = Settings().SATELITE_IN + name;
  Destination to = InboundFileIn(directory, file);
  std::optional<PlacingFailure> failed = CopyIntoPlace(source, to.path, keep, false, made);
  if (!failed) return true;
  if (failed->copying)
    ReportPassFailure(name, what, failed->reason,
                      "at " + platform::PathWithHost(to.shown) + failed->takeBack);
  else
    ReportPassFailure(name, "Not deleted", failed->reason,
                      "deleting " + platform::PathWithHost(source) + failed->takeBack);
  return false;
}

std::optional<platform::Failure> SourceKeptForCopy(const InboundFile& file) {
  std::string source = Settings().SATELITE_IN + file.name;
  std::optional<platform::Failure> refused = SourceDeleteRefused(source);
  if (!refused) return std::nullopt;
  return platform::Failure{refused->code, "deleting", source};
}

bool DeleteCopiedSource(const InboundFile& file, const CopyOutcome& made) {
  std::string source = Settings().SATELITE_IN + file.name;
  std::optional<PlacingFailure> failed = skav::DeleteCopiedSource(source, made);
  if (!failed) return true;
  ReportPassFailure(file.name, "Not deleted", failed->reason,
                    "deleting " + platform::PathWithHost(source) + failed->takeBack);
  return false;
}

std::optional<platform::Failure> ClearSafeCopy(const InboundFile& file) {
  return ClearSafeName(InboundFileIn(Settings().SAFE_DIR, file), false, false);
}

bool HasSafeDirectory(const InboundFile& file, std::string_view what) {
  const std::string& name = file.name;
  if (Settings().SAFE_DIR.empty()) {
    ReportPassFailure(name, what, "no SAFE_DIR= line", "in the configuration");
    return false;
  }
  platform::HostPath safe = platform::ResolvePath(InboundFileIn(Settings().SAFE_DIR, file).path);
  platform::HostPath inbound = platform::ResolvePath(Settings().SATELITE_IN + name);
  if (Settings().SAFE_DIR == Settings().SATELITE_IN || safe.host == inbound.host) {
    ReportPassFailure(name, what, "SAFE_DIR is the inbound directory", Settings().SAFE_DIR);
    return false;
  }
  return true;
}

}  // namespace skav
