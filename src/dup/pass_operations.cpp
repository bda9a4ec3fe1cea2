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

bool RenameForPass(const InboundFile& file, std::string_view what, const std::string& directory) {
  const std::string& name = file.name;
  std::string from = Settings().SATELITE_IN + name;
  Destination to = InboundFileIn(directory, file);
  platform::FileErrorCode code = platform::RenameFile(from, to.path);
  if (code == platform::kOk) return true;
  ReportPassFailure(name, what, platform::ErrorText(code),
                    "renaming " + platform::PathWithHost(from) + " to " +
                        platform::PathWithHost(to.shown));
  return false;
}

namespace {

bool DeleteShown(std::string_view name, std::string_view what, const std::string& path,
                 const std::string& shown) {
  platform::FileErrorCode code = platform::DeleteFile(path);
  if (code == platform::kOk) return true;
  ReportPassFailure(name, what, platform::ErrorText(code),
                    "deleting " + platform::PathWithHost(shown));
  return false;
}

}  // namespace

bool DeleteForPass(std::string_view name, std::string_view what, const std::string& path) {
  return DeleteShown(name, what, path, path);
}

bool CopyForPass(const InboundFile& file, std::string_view what, const std::string& directory,
                 CopyOutcome& made) {
  const std::string& name = file.name;
  Destination to = InboundFileIn(directory, file);
  made = CopyChecked(Settings().SATELITE_IN + name, to.path);
  std::string failure = CopyFailure(made);
  if (failure.empty()) return true;
  ReportPassFailure(name, what, failure,
                    "at " + platform::PathWithHost(to.shown) + TakeBackCopy(made));
  return false;
}

bool SourceKeptForCopy(const InboundFile& file) {
  const std::string& name = file.name;
  std::string source = Settings().SATELITE_IN + name;
  platform::FileErrorCode code = SourceDeleteRefused(source);
  if (code == platform::kOk) return false;
  ReportPassFailure(name, "Not deleted", platform::ErrorText(code),
                    "deleting " + platform::PathWithHost(source));
  return true;
}

bool DeleteCopiedSource(const InboundFile& file, const CopyOutcome& made) {
  const std::string& name = file.name;
  std::string source = Settings().SATELITE_IN + name;
  platform::FileErrorCode code = platform::DeleteFile(source);
  if (code == platform::kOk) return true;
  ReportPassFailure(name, "Not deleted", platform::ErrorText(code),
                    "deleting " + platform::PathWithHost(source) + TakeBackCopy(made));
  return false;
}

bool ClearSafeCopy(const InboundFile& file, std::string_view what) {
  const std::string& name = file.name;
  Destination older = InboundFileIn(Settings().SAFE_DIR, file);
  if (!platform::GetFileInfo(older.path).exists) return true;
  // Another file under the same DOS name stays: the move then refuses to go over it.
  if (HoldsAnotherFile(older)) return true;
  return DeleteShown(name, what, older.path, older.shown);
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
