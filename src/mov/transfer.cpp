// SPDX-License-Identifier: GPL-2.0-or-later
// TransferFile: one file of the MOV pass carried into its destination, or diverted to the safe
// directory when the destination already holds its name. The destination's file is never
// touched. A file is addressed in the other directories as DestinationOf says (by its host name
// behind an alias); lines name it by its DOS name. Every operation is checked: when one fails, the
// file is left in the origination and the failure is shown and logged (result 8).
#include <optional>

#include "config/config.h"
#include "mov/mov_internal.h"
#include "services/host_names.h"
#include "services/placement.h"
#include "services/system_log.h"
#include "services/text.h"

namespace skav {

namespace {

using platform::FileErrorCode;
using Why = std::optional<std::string>;  // why an operation failed; empty when it worked

std::string D5() { return MonthDay(platform::DateText()); }
std::string T5() { return HourMinute(platform::TimeText()); }

void WriteMovLog(MovRun& run, const std::string& line) {
  if (platform::IsOpen(run.movLog))
    platform::Must(platform::WriteLine(run.movLog, line));
}

std::string Reason(FileErrorCode code, std::string_view operation, std::string_view path) {
  return platform::FailureText({code, std::string(operation), std::string(path)});
}

// Result 8: the screen and the system log say which file stays where, and why.
TransferResult Failed(std::string_view origination, std::string_view name, const std::string& why) {
  ShowFileStays(origination, name, why);
  return TransferResult::Failed;
}

void ShowSameDirectories(std::string_view origination, std::string_view other,
                         std::string_view name) {
  platform::Beep();
  platform::PrintLine(" The Origination and Termination Directories Match");
  platform::PrintLine(" " + std::string(origination) + " = " + std::string(other));
  platform::PrintLine(" " + std::string(name) + " cannot be copied onto itself !");
}

std::string RenameReason(FileErrorCode code, const std::string& from, const Destination& to) {
  return Reason(code, "renaming", from + " to " + to.shown);
}

// With `replace`, over the older copy in the safe directory, in one step.
Why Rename(const std::string& from, const Destination& to, bool replace = false) {
  std::optional<platform::Failure> failed =
      replace ? platform::RenameReplacing(from, to.path) : platform::RenameFile(from, to.path);
  if (!failed) return {};
  return RenameReason(failed->code, from, to);
}

// The file being carried: where it is, its DOS name, the line text for the MOV log, and the
// note the system log adds for a file behind an alias; the pass it belongs to.
struct Carried {
  MovRun& run;
  std::string origination;
  std::string name;
  std::string_view logText;
  std::string note;
  std::string source() const { return origination + name; }
};

// Copy, then the source deleted unless kept; with `deferred`, noted there to go once the pass's
// copies are synced. A read-only source, which is never deleted, is refused before anything is
// copied or replaced. A copy never goes over a file of that name, also not one that the existence
// test took for absence (one that cannot be read, a directory), except the older copy in the safe
// directory that `replace` names, which goes only once the new copy is whole.
Why CopyAndDelete(const Carried& file, const Destination& to, bool destinationTaken,
                  bool replace = false, SourceDeletes* deferred = nullptr) {
  const std::string from = file.source();
  const bool keepSource = file.run.keepSource;
  if (!keepSource && !destinationTaken)
    if (std::optional<platform::Failure> refused = SourceDeleteRefused(from))
      return platform::FailureText(*refused);
  std::string paths = from + " to " + to.shown;
  if (destinationTaken) return Reason(platform::kFileExists, "copying", paths);
  // Noted before the copy exists, so that no kill can leave a copy that the note does not name.
  const bool defer = deferred && !keepSource && NoteCopyAhead(*deferred, from, to.path);
  CopyOutcome made;
  std::optional<PlacingFailure> failed =
      CopyIntoPlace(from, to.path, keepSource || defer, replace, &made);
  if (failed)
    return failed->reason + (failed->copying ? " copying " + paths : " deleting " + from) +
           failed->takeBack;
  if (defer) DeferSourceDelete(*deferred, file.origination, file.name, made);
  return {};
}

// An older file of that name in the safe directory makes way for the incoming one: an older
// copy (`olderCopy`) is only shown to be replaceable (opened for appending), for the move or copy
// to replace it in one step once the new file is whole.
Why ClearSafeDirectory(const Destination& older, bool olderCopy) {
  std::optional<platform::Failure> failed = ClearSafeName(older, olderCopy, true);
  if (!failed) return {};
  return platform::FailureText(*failed);
}


// The lines of a move that `renamed` tells the outcome of.
TransferResult ReportMove(const Carried& file, const std::string& destination,
                          const Destination& to, const std::optional<platform::Failure>& renamed) {
  platform::PrintLine("Moving file to " + destination + file.name);
  WriteOpLine("Move", file.name + " to " + destination + file.note);
  if (renamed)
    return Failed(file.origination, file.name, RenameReason(renamed->code, file.source(), to));
  WriteMovLog(file.run, D5() + " " + T5() + " Move " + destination + std::string(file.logText));
  return TransferResult::Moved;
}

TransferResult CopyInto(const Carried& file, const std::string& destination,
                        const Destination& to, bool destinationTaken, SourceDeletes* deferred) {
  platform::PrintLine("Copying file to " + destination + file.name);
  WriteOpLine("Copy", file.name + " to " + destination + file.note);
  if (Why why = CopyAndDelete(file, to, destinationTaken, false, deferred))
    return Failed(file.origination, file.name, *why);
  WriteMovLog(file.run, D5() + " " + T5() + " Copy " + destination + std::string(file.logText));
  return TransferResult::Copied;
}

TransferResult SafeMoveInto(const Carried& file, const std::string& safe, const Destination& to,
                            bool olderCopy) {
  platform::PrintLine("File exits moving file to " + safe + file.name);
  WriteOpLine("Safe", file.name + " to " + safe + file.note + OlderCopyNote(olderCopy));
  NoteSafeAlarm(Settings().INDEX_DIR, file.name, file.source(), to.path, file.run.keepSource);
  if (Why why = Rename(file.source(), to, olderCopy)) {
    EndSafeAlarmNote(Settings().INDEX_DIR);
    return Failed(file.origination, file.name, *why);
  }
  WriteMovLog(file.run, D5() + " " + T5() + " Safe " + safe + std::string(file.logText));
  WriteSafeAlarm(Settings().INDEX_DIR, file.name);
  return TransferResult::SafeMoved;
}

// The system log line of a diversion by copy has never had a leading blank.
TransferResult SafeCopyInto(const Carried& file, const std::string& safe, const Destination& to,
                            bool olderCopy) {
  platform::PrintLine("File exits copying file to " + safe + file.name);
  WriteSystemLog(OpLine("Safe", file.name + " to " + safe + file.note + OlderCopyNote(olderCopy))
                     .substr(1));
  // The clearing has removed whatever was there but an older copy, which the copy replaces.
  NoteSafeAlarm(Settings().INDEX_DIR, file.name, file.source(), to.path, file.run.keepSource);
  if (Why why = CopyAndDelete(file, to, false, olderCopy)) {
    EndSafeAlarmNote(Settings().INDEX_DIR);
    return Failed(file.origination, file.name, *why);
  }
  WriteMovLog(file.run, D5() + " " + T5() + " Safe to " + safe + std::string(file.logText));
  WriteSafeAlarm(Settings().INDEX_DIR, file.name);
  return TransferResult::SafeCopied;
}

TransferResult DivertToSafeDirectory(const Carried& file) {
  const std::string& safe = Settings().SAFE_DIR;
  if (file.origination == safe) {
    ShowSameDirectories(file.origination, safe, file.name);
    return TransferResult::SafeIsOrigin;
  }
  if (safe.empty()) return TransferResult::NoSafeDirectory;
  Destination older = DestinationOf(safe, file.source(), file.name);
  bool olderCopy = IsOlderSafeCopy(older, platform::GetFileInfo(file.source()));
  if (Why why = ClearSafeDirectory(older, olderCopy))
    return Failed(file.origination, file.name, *why);
  Destination to = DestinationOf(safe, file.source(), file.name);  // as the clearing left it
  if (platform::SameDrive(file.origination, safe) && !file.run.keepSource)
    return SafeMoveInto(file, safe, to, olderCopy);
  return SafeCopyInto(file, safe, to, olderCopy);
}

// A rename never replaces anything, so it is the existence test itself: a name taken by a file
// diverts the incoming one; a directory of that name makes the move fail. Its lines follow it
// (the logs reach the disk after it in any case).
TransferResult MoveOrDivert(const Carried& file, const std::string& destination,
                            const Destination& to) {
  std::optional<platform::Failure> renamed = platform::RenameFile(file.source(), to.path);
  if (platform::CodeOf(renamed) == platform::kFileExists && platform::FileExists(to.path))
    return DivertToSafeDirectory(file);
  return ReportMove(file, destination, to, renamed);
}

// A mailer's rename arrives under the name its TIC file gives, which the tosser looks for; the
// system log line names both.
void ArriveAs(Destination& to, Carried& file, const std::string& destination,
              const std::string& arrivalName) {
  to.path = destination + arrivalName;
  to.shown = to.path;
  to.hostName = arrivalName;
  to.exactName = false;
  to.aliased = true;
  file.note += " as " + ShownHostName(arrivalName);
}

}  // namespace

void ShowFileStays(std::string_view origination, std::string_view name, const std::string& why) {
  std::string text = std::string(name) + " stays in " + std::string(origination) + ": " + why;
  platform::Beep();
  platform::SetColour(platform::kYellow);
  platform::PrintLine(text);
  platform::SetColour(platform::kGrey);
  WriteOpLine("Fail", text);
}

bool FileWasPlaced(TransferResult result) {
  return result >= TransferResult::Moved && result <= TransferResult::SafeCopied;
}

TransferResult TransferFile(MovRun& run, std::string_view originationText,
                            std::string_view destinationText,
                            std::string_view nameText, std::string_view logText,
                            const std::string* aliasedHostName, const std::string* arrivalName,
                            SourceDeletes* deferred) {
  std::string origination(originationText);
  std::string destination(destinationText);
  std::string name(nameText);
  if (origination == destination) {
    platform::PrintLine("Moving file to " + destination + name);
    ShowSameDirectories(origination, destination, name);
    platform::PrintLine();
    return TransferResult::SameDirectory;
  }
  bool copy = run.keepSource || !platform::SameDrive(origination, destination);
  Destination to = DestinationOf(destination, origination + name, name, aliasedHostName);
  Carried file{run, origination, name, logText, AliasNote(to.aliased ? to.hostName : "")};
  if (arrivalName) ArriveAs(to, file, destination, *arrivalName);
  if (!copy) return MoveOrDivert(file, destination, to);
  // The existence test: a file that can be opened for reading. A collision always diverts the
  // incoming file; the destination's file is never touched.
  bool taken = platform::GetFileInfo(to.path).exists;
  if (taken && platform::FileExists(to.path)) return DivertToSafeDirectory(file);
  return CopyInto(file, destination, to, taken, deferred);
}

}  // namespace skav
