// SPDX-License-Identifier: GPL-2.0-or-later
// Placing a file: its path in another directory, the size-checked copy, and the safe-directory
// alarm, one line in S-ALARM.MSG for every file placed in the safe directory, for the sysop or the
// BBS to pick up.
#include "services/placement.h"

#include "platform/platform.h"
#include "services/own_files.h"
#include "services/system_log.h"
#include "services/text.h"

namespace skav {

namespace {

// The failed step, if any.
std::optional<platform::Failure> AppendAlarmLine(const std::string& path, const std::string& line) {
  // The file is closed even after a failed write, and the earlier failure is the one returned. A
  // failed close counts too, since the line may not have reached the disk.
  platform::TextFile file;
  if (std::optional<platform::Failure> failed = platform::OpenForAppending(file, path))
    return failed;
  std::optional<platform::Failure> written = platform::WriteLine(file, line);
  std::optional<platform::Failure> closed = platform::Close(file);
  return written ? written : closed;
}

}  // namespace

bool PathCanCarry(std::string_view hostName) {
  return hostName.find_first_of("\\\r\n\x1A") == std::string_view::npos;
}

Destination DestinationOf(const std::string& directory, const std::string& sourcePath,
                          std::string_view name, const std::string* aliasedHostName) {
  // For example, LONGFI~1.ZIP with the host name longfilename.zip, going to C:\SAFE\, is shown as
  // C:\SAFE\LONGFI~1.ZIP but addressed as C:\SAFE\longfilename.zip. Without an alias the two are
  // equal.
  Destination to;
  to.shown = directory + std::string(name);
  to.path = to.shown;
  to.hostName = aliasedHostName ? *aliasedHostName : platform::AliasedHostName(sourcePath);
  if (to.hostName.empty()) {
    to.hostName = name;
    return to;
  }
  to.aliased = true;
  // Returning here leaves `path` on the alias, with `aliased` already set and `exactName` still
  // false.
  if (!PathCanCarry(to.hostName)) return to;
  std::string byHostName = directory + to.hostName;
  // An aliased valid DOS name is a case twin of another name of its directory.
  to.exactName = platform::IsDosName(to.hostName);
  // A case twin moves to its host name only if that path reaches this very spelling. Otherwise
  // `path` keeps the alias, and HoldsAnotherFile must decide whose file is there.
  if (!to.exactName || platform::HostNameReached(byHostName) == to.hostName) to.path = byHostName;
  return to;
}

bool HoldsAnotherFile(const Destination& destination) {
  std::string reached = platform::HostNameReached(destination.path);
  // Nothing lies under the path, so there is no other file to protect.
  if (reached.empty()) return false;
  // For a case twin, games.zip and GAMES.ZIP are different files; for other names a difference in
  // case alone still means the same file.
  if (destination.exactName) return reached != destination.hostName;
  return UpperCase(reached) != UpperCase(destination.hostName);
}

CopyOutcome CopyChecked(const std::string& from, const std::string& to, bool replace) {
  // A size that differs is not a failure here: `failed` holds only what the copy itself reported.
  // Callers must pass the outcome to CopyFailure before they rely on the copy.
  CopyOutcome outcome;
  platform::CopyMade made;
  outcome.failed = platform::CopyFile(from, to, replace, &made);
  outcome.source = made.source;
  outcome.copy = made.file;
  outcome.copyPath = made.dosPath;
  return outcome;
}

std::string CopyFailure(const CopyOutcome& outcome) {
  if (outcome.failed) return platform::ErrorText(outcome.failed->code);
  const platform::FileInfo& copy = outcome.copy;
  if (copy.kind == platform::FileKind::Regular && copy.size == outcome.source.size) return "";
  // A copy not put in place still tells how much it received.
  bool counted = copy.kind == platform::FileKind::Regular || copy.kind == platform::FileKind::Missing;
  // The size of anything but a regular or missing file says nothing about the bytes copied, so it
  // counts as 0. A regular copy of 400 bytes from a source of 1000 gives "400 of 1000 bytes
  // arrived".
  uint64_t arrived = counted ? copy.size : 0;
  return std::to_string(arrived) + " of " + std::to_string(outcome.source.size) + " bytes arrived";
}

std::string TakeBackCopy(const CopyOutcome& outcome) {
  if (outcome.copyPath.empty() || outcome.copy.kind != platform::FileKind::Regular) return "";
  // The path is looked at again right before the delete, because the outcome describes the file
  // only as it was when the copy ended.
  platform::FileInfo there = platform::GetFileInfo(outcome.copyPath);
  // Whatever took its place meanwhile is not the copy.
  if (!platform::SameFile(there, outcome.copy)) return "";
  std::optional<platform::Failure> failed = platform::DeleteFile(outcome.copyPath);
  if (!failed) return "";
  return "; the copy stays too: " + platform::FailureText(*failed);
}

std::optional<platform::Failure> SourceDeleteRefused(const std::string& source) {
  // This only foresees the read-only case. A delete that fails for another reason shows up after
  // the copy, in DeleteCopiedSource.
  platform::FileInfo info = platform::GetFileInfo(source);
  if (info.kind == platform::FileKind::Regular && info.readOnly)
    return platform::Failure{platform::kAccessError, "deleting", source};
  return {};
}

std::optional<PlacingFailure> CopyIntoPlace(const std::string& from, const std::string& to,
                                            bool keep, bool replace, CopyOutcome* copied) {
  CopyOutcome made = CopyChecked(from, to, replace);
  // Handed over before the outcome is judged, so the caller has it on failure as well.
  if (copied) *copied = made;
  std::string failure = CopyFailure(made);
  // The source is untouched up to here. A copy that did not arrive is taken back and the source
  // stays, whatever `keep` says.
  if (!failure.empty()) return PlacingFailure{true, failure, TakeBackCopy(made)};
  if (keep) return std::nullopt;
  return DeleteCopiedSource(from, made);
}

std::optional<PlacingFailure> DeleteCopiedSource(const std::string& from, const CopyOutcome& made) {
  // `made` is not checked again: the caller must have had an empty CopyFailure for it, or the only
  // whole file would be deleted here.
  platform::FileErrorCode code = platform::CodeOf(platform::DeleteFile(from));
  if (code == platform::kOk) return std::nullopt;
  return PlacingFailure{false, platform::ErrorText(code), TakeBackCopy(made)};
}

bool IsOlderSafeCopy(const Destination& older, const platform::FileInfo& incoming) {
  // The SameFile test matters when the safe name already leads to the incoming file, for instance
  // through a hard link: that is no older copy to be replaced.
  platform::FileInfo there = platform::GetFileInfo(older.path);
  return there.kind == platform::FileKind::Regular && !there.readOnly &&
         !platform::SameFile(there, incoming) && !HoldsAnotherFile(older);
}

std::string OlderCopyNote(bool olderCopy) { return olderCopy ? " (older copy replaced)" : ""; }

std::optional<platform::Failure> ClearSafeName(const Destination& older, bool olderCopy,
                                               bool openFirst) {
  if (!openFirst && !platform::GetFileInfo(older.path).exists) return std::nullopt;
  // This must come before the opening and the delete below, so that neither touches a file that
  // only shares the DOS name.
  if (HoldsAnotherFile(older)) return std::nullopt;
  // Opening for appending tries the name without changing what an existing file holds. The file is
  // closed again before the delete below.
  if (openFirst) {
    platform::TextFile file;
    // Each failure names the file as lines name it.
    if (std::optional<platform::Failure> failed = platform::OpenForAppending(file, older.path))
      return platform::Failure{failed->code, "opening", older.shown};
    if (std::optional<platform::Failure> failed = platform::Close(file))
      return platform::Failure{failed->code, "closing", older.shown};
  }
  // The older copy stays until its replacement is whole. Without one, the delete below also
  // removes the empty file that the opening may have created.
  if (olderCopy) return std::nullopt;
  if (std::optional<platform::Failure> failed = platform::DeleteFile(older.path))
    return platform::Failure{failed->code, "deleting", older.shown};
  return std::nullopt;
}

std::string SafeAlarmPath(std::string_view indexDir) {
  return std::string(indexDir) + kSafeAlarmName;
}

namespace {

// "On mm-dd-yy at hh:mm " and `text`, stamped now.
std::string AlarmLine(std::string_view text) {
  return "On " + ShortDate(platform::DateText()) + " at " + HourMinute(platform::TimeText()) +
         " " + std::string(text);
}

}  // namespace

// The time is that of building the line, not of writing it: a line kept and passed to
// WriteSafeAlarmLine later still bears the earlier time.
std::string SafeAlarmLine(std::string_view fileName) {
  return AlarmLine(std::string(fileName) + " was placed in the Safe Directory");
}

void ReportAlarmFailure(const platform::Failure& failed) {
  // The file is safe where it lies; only the alarm is missing. Say so, and go on.
  platform::ShowFailure(failed);
  WriteSystemLog("  " + platform::FailureLine(failed));
}

void WriteSafeAlarmLine(std::string_view indexDir, const std::string& line) {
  if (std::optional<platform::Failure> failed = AppendAlarmLine(SafeAlarmPath(indexDir), line))
    ReportAlarmFailure(*failed);
}

void WriteSafeAlarm(std::string_view indexDir, std::string_view fileName) {
  // The line is written before the note is removed. In the other order, a run killed between the
  // two steps would leave neither the alarm nor a note of it.
  WriteSafeAlarmLine(indexDir, SafeAlarmLine(fileName));
  EndSafeAlarmNote(indexDir);
}

void WriteAlarm(std::string_view indexDir, std::string_view text) {
  // No diversion stands behind this text, so the alarm note is left alone.
  WriteSafeAlarmLine(indexDir, AlarmLine(text));
}

}  // namespace skav
