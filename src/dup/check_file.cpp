// SPDX-License-Identifier: GPL-2.0-or-later
// One inbound file: its outcome from the kept records, what is done with it, its count, and its
// index record. A record is written only once the file has arrived where it was sent, so that a
// file whose move failed is looked at again by the next run; the note of the record, written
// just before the move, gives it to the next run when this one is killed in between. Every keep
// test is the -k switch.
#include "config/config.h"
#include "dup/dup_internal.h"
#include "services/host_names.h"
#include "services/placement.h"
#include "services/system_log.h"

namespace skav {

namespace {

enum class Diversion { Changed, OverwriteStopped };

bool Keeping() { return Switches().keep; }

// How the file goes, as the note of its record says it.
std::string_view Route(bool rename) { return rename ? "MOVE" : Keeping() ? "KEEP" : "COPY"; }

// The message of the file's screen line, from column 15.
void Say(std::string_view message) {
  platform::PrintAtNextZone(message);
  platform::PrintLine();
}

void SayAndLog(const std::string& message) {
  Say(message);
  WriteSystemLog("  " + message);
}

// A file's move to HOLD_DIR or SAFE_DIR: the log line also names the host name behind an alias,
// which the screen, 80 columns wide, leaves out, and then `more`.
void SayAndLogMove(const std::string& message, const InboundFile& file,
                   std::string_view more = {}) {
  Say(message);
  WriteSystemLog("  " + message + AliasNote(file.hostName) +
                 std::string(more));
}

// The screen and log line of a duplicate about to be deleted; a failed delete adds its own. The
// log names what goes by its host name too: nothing else of it stays.
void SayAndLogDeletion(const InboundFile& file) {
  const std::string& name = file.name;
  SayAndLogMove("- Deleting duplicate file " + name, file);
}

void HandleDuplicate(DupRun& run, const InboundFile& file) {
  const std::string& name = file.name;
  ++run.counts.Duplicated;
  if (Keeping()) {
    SayAndLog("(-k) Keeping duplicate file " + name);
    return;
  }
  SayAndLogDeletion(file);
  if (std::optional<platform::Failure> failed = DeleteForPass(Settings().SATELITE_IN + name))
    ReportPassFailure(name, "Not deleted", *failed);
}

// An older copy of the file in SAFE_DIR (IsOlderSafeCopy), which the diversion replaces.
// Anything else there is for ClearSafeCopy, which refuses a read-only file and reports that
// refusal instead.
bool OlderSafeCopy(const DupRun& run, const InboundFile& file) {
  if (run.MovesDisabled || Settings().SAFE_DIR.empty()) return false;
  return IsOlderSafeCopy(InboundFileIn(Settings().SAFE_DIR, file),
                         platform::GetFileInfo(Settings().SATELITE_IN + file.name));
}

// The older copy goes only once the new file is there whole. Until then it lies aside under a
// scratch name, so that the note of the move never takes it for the arrival; a kill leaves it
// to the next run's removal of leftovers, as it was to go.
struct OlderCopy {
  std::string aside;     // its scratch path; empty when none was set aside
  std::string hostName;  // its own name, to put it back under
};

std::optional<platform::Failure> SetOlderCopyAside(const InboundFile& file, OlderCopy& older) {
  Destination there = InboundFileIn(Settings().SAFE_DIR, file);
  older.hostName = platform::HostNameReached(there.path);
  std::optional<platform::Failure> failed = platform::SetAside(there.path, older.aside);
  if (!failed) return std::nullopt;
  return platform::Failure{failed->code, "setting aside", there.shown};
}

// True (shown and logged) when the source is refused before its copy: it could not go after it.
bool SourceRefused(const InboundFile& file) {
  std::optional<platform::Failure> refused = SourceKeptForCopy(file);
  if (refused) ReportPassFailure(file.name, "Not deleted", *refused);
  return refused.has_value();
}

// Deletes the older copy set aside once the new file is `placed`, else puts it back.
void SettleOlderCopy(const InboundFile& file, const OlderCopy& older, bool placed) {
  const std::string& name = file.name;
  if (older.aside.empty()) return;
  std::string back = PathCanCarry(older.hostName) ? Settings().SAFE_DIR + older.hostName
                                                  : InboundFileIn(Settings().SAFE_DIR, file).path;
  std::optional<platform::Failure> failed =
      placed ? platform::DeleteFile(older.aside) : platform::RenameFile(older.aside, back);
  if (!failed) return;
  ReportPassFailure(name, placed ? "Older copy not deleted" : "Older copy not put back",
                    platform::ErrorText(failed->code), failed->operation + " " + failed->path);
}

// The file into SAFE_DIR: renamed, or copied (the source deleted unless kept).
bool PlaceInSafe(const InboundFile& file, std::string_view what, bool rename) {
  if (!rename) return CopyAndDeleteForPass(file, what, Settings().SAFE_DIR, Keeping());
  std::optional<platform::Failure> failed = RenameForPass(file, Settings().SAFE_DIR);
  if (failed) ReportPassFailure(file.name, what, *failed);
  return !failed;
}

// Diverts the file to SAFE_DIR: renamed on the same drive, else copied (the source deleted
// unless kept). Returns true when it is there, with its alarm line.
bool DivertToSafe(DupRun& run, const InboundFile& file, const std::string& record) {
  const std::string& name = file.name;
  if (!HasSafeDirectory(file, "Not moved")) return false;
  bool rename = platform::SameDrive(Settings().SATELITE_IN, Settings().SAFE_DIR) && !Keeping();
  std::string what = rename ? "Not moved" : "Not copied";
  if (!rename && !Keeping() && SourceRefused(file)) return false;
  OlderCopy older;
  std::optional<platform::Failure> blocked =
      OlderSafeCopy(run, file) ? SetOlderCopyAside(file, older) : ClearSafeCopy(file);
  if (blocked) {
    ReportPassFailure(name, what, *blocked);
    return false;
  }
  std::string source = Settings().SATELITE_IN + name;
  std::string destination = InboundFileIn(Settings().SAFE_DIR, file).path;
  NoteRecordAhead(run.journal, record, source, destination, Route(rename));
  // A kill keeps its alarm line.
  NoteSafeAlarm(Settings().INDEX_DIR, name, source, destination, Keeping());
  bool placed = PlaceInSafe(file, what, rename);
  SettleOlderCopy(file, older, placed);
  if (!placed) {
    EndSafeAlarmNote(Settings().INDEX_DIR);
    return false;
  }
  WriteSafeAlarm(Settings().INDEX_DIR, name);
  return true;
}

// The system log line of a diversion also says when an older copy goes; the screen does not.
void Divert(DupRun& run, const InboundFile& file, Diversion kind) {
  const std::string& name = file.name;
  std::string replaced = OlderCopyNote(OlderSafeCopy(run, file));
  if (kind == Diversion::Changed) {
    ++run.counts.Changed;
    SayAndLogMove("? Changed file to " + Settings().SAFE_DIR + name, file, replaced);
  } else {
    ++run.counts.OverwritesStopped;
    SayAndLogMove("! Stopped Overwrite of " + Settings().HOLD_DIR + name, file, replaced);
  }
  std::string record = IndexRecord(file.line, kind == Diversion::Changed ? "  Chg  " : "  Saf  ");
  NoteRecordIdentity(run, file, record);
  if (!run.MovesDisabled && !DivertToSafe(run, file, record)) return;
  AddRunRecord(run, record);
}

// Moves or copies the file into HOLD_DIR. Returns true when it is there; the source of a copy
// (`made`) stays until the end of the group of checks.
bool PassToHold(const InboundFile& file, bool move, CopyOutcome& made) {
  if (move) {
    std::optional<platform::Failure> failed = RenameForPass(file, Settings().HOLD_DIR);
    if (failed) ReportPassFailure(file.name, "Not moved", *failed);
    return !failed;
  }
  if (!Keeping() && SourceRefused(file)) return false;
  return CopyAndDeleteForPass(file, "Not copied", Settings().HOLD_DIR, true, &made);
}

void HandleNewFile(DupRun& run, const InboundFile& file) {
  const std::string& name = file.name;
  ++run.counts.New;
  bool move = platform::SameDrive(Settings().SATELITE_IN, Settings().HOLD_DIR) && !Keeping();
  if (platform::FileExists(InboundFileIn(Settings().HOLD_DIR, file).path)) {
    Divert(run, file, Diversion::OverwriteStopped);
    return;
  }
  SayAndLogMove((move ? "+ Moving file to " : "+ Copying file to ") + Settings().HOLD_DIR + name,
                file);
  std::string record = IndexRecord(file.line, "  New  ");
  NoteRecordIdentity(run, file, record);
  if (!run.MovesDisabled) {
    NoteRecordAhead(run.journal, record, Settings().SATELITE_IN + name,
                    InboundFileIn(Settings().HOLD_DIR, file).path, Route(move));
    CopyOutcome made;
    if (!PassToHold(file, move, made)) return;
    if (!move && !Keeping()) run.copiedSources.push_back({file, made, run.records.size()});
  }
  AddRunRecord(run, record);
}

// An announced release whose older file still waits in HOLD_DIR stays in the inbound directory,
// counted nowhere and unrecorded, so that the next run passes it on once the older file has gone
// on: diverted, it would part from its TIC file.
bool ReleaseWaitsForHold(const DupRun& run, const InboundFile& file) {
  const std::string& name = file.name;
  if (run.MovesDisabled) return false;
  Destination held = InboundFileIn(Settings().HOLD_DIR, file);
  if (!platform::FileExists(held.path)) return false;
  std::string message =
      "* Left alone: " + name + " waits for the older one in " + Settings().HOLD_DIR;
  platform::SetColour(platform::kYellow);
  Say(message);
  platform::SetColour(platform::kGrey);
  WriteSystemLog("  " + message);
  return true;
}

}  // namespace

void EndCheckGroup(DupRun& run) {
  // A copy reaches the disk before its source can go: a power cut never keeps the delete alone.
  if (!run.copiedSources.empty()) {
    platform::Must(platform::SyncChanges());
    run.journalSynced = true;
  }
  std::vector<bool> recorded(run.records.size(), true);
  for (const CopiedSource& copied : run.copiedSources)
    recorded[copied.record] = DeleteCopiedSource(copied.file, copied.made);
  std::vector<std::string> records;
  for (size_t k = 0; k < run.records.size(); ++k)
    if (recorded[k]) records.push_back(std::move(run.records[k]));
  AppendRecords(records);
  run.records.clear();
  run.copiedSources.clear();
}

void CheckFile(DupRun& run, const std::string& listingLine) {
  InboundFile file{listingLine, std::string(NameField(listingLine)), {}};
  LookUpResult outcome = LookUpIdentity(run, file);  // may give the file another alias
  platform::Print(file.name);
  switch (outcome) {
    case LookUpResult::Duplicate:
      HandleDuplicate(run, file);
      break;
    case LookUpResult::Changed:
      if (!AnnouncedRelease(run, file.name)) {
        Divert(run, file, Diversion::Changed);
      } else if (!ReleaseWaitsForHold(run, file)) {
        HandleNewFile(run, file);
      }
      break;
    case LookUpResult::NotFound:
      HandleNewFile(run, file);
      break;
  }
}

}  // namespace skav
