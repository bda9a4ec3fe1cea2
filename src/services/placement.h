// SPDX-License-Identifier: GPL-2.0-or-later
// Placing a file, as the DUP and the MOV pass both do: where it goes in another directory, the
// size-checked copy and the safe-directory alarm. A copy names the cause of its failure; as a
// defence, it counts only when its destination then holds a file of the source's size.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "services/run_places.h"

namespace skav {

// A file of a pass's own directory in another directory. The pass knows the file by the DOS
// name its own directory lists it under, and an alias belongs to that directory alone: in
// another one the same alias may be another file's (two long names of one basis whose numbers
// met on different days, which never shared a directory). So a file reached through an alias
// is addressed elsewhere by its own host name, which reaches only a file of that name, in any
// letter case as every name is looked up; an 8.3 name is addressed by itself.
//
// Two exceptions keep the alias, which then may reach another file (HoldsAnotherFile tells):
// a host name that a DOS path or a line of a text file cannot carry (one with "\", a line end
// or Ctrl-Z: paths are written to the notes of a run); and a case twin (games.zip beside
// GAMES.ZIP), which is the same name only in its very spelling, unless the other directory
// holds that spelling itself.
struct Destination {
  std::string path;        // addresses the file there
  std::string shown;       // the directory and the file's DOS name: how lines name it
  std::string hostName;    // the file's host name in its own directory (its DOS name if no alias)
  bool exactName = false;  // only that very spelling of hostName is the same name
  bool aliased = false;    // the source is reached through an alias
};

// True when a DOS path and a line of a text file can carry host name `hostName`: it holds no
// "\", line end or Ctrl-Z.
bool PathCanCarry(std::string_view hostName);

// `name`, the DOS name of `sourcePath`, in `directory` (ending in a backslash).
// `aliasedHostName`, when given, is the source's host name behind its alias as a look at it
// has just found it (empty: no alias), so that it is not looked up again.
Destination DestinationOf(const std::string& directory, const std::string& sourcePath,
                          std::string_view name, const std::string* aliasedHostName = nullptr);

// True when the destination's path reaches a file whose host name is not the source's: one
// that only shares a DOS name with it, which is never replaced or cleared.
bool HoldsAnotherFile(const Destination& destination);

// What a copy found: its failure, the source as the copy opened it, and the copy it made,
// looked at under the name it was made with (`copyPath`, empty when none was put in place).
struct CopyOutcome {
  std::optional<platform::Failure> failed;
  platform::FileInfo source;
  platform::FileInfo copy;
  std::string copyPath;
};

// Copies `from` to the file `to`, never over an existing file (kFileExists) unless `replace`
// (the older copy in a safe directory, which then goes only once the new copy is whole).
CopyOutcome CopyChecked(const std::string& from, const std::string& to, bool replace = false);

// Why the copy did not arrive, empty when it did: the copy's failure ("Disk full (61)"), or, for
// a copy that reported success but is no file of the source's size, "N of M bytes arrived".
std::string CopyFailure(const CopyOutcome& outcome);

// Takes the copy of `outcome` back, so that its file is in one place: deletes the very file the
// copy made (nothing when it made none, or when another file has taken its place). Returns ""
// when no copy stays, else what the line of the failure adds: "; the copy stays too: REASON
// deleting PATH".
std::string TakeBackCopy(const CopyOutcome& outcome);

// The refusal that deleting `source` after its copy would meet for certain, told before
// anything is copied: 75 for a read-only file, which is never deleted; else none.
std::optional<platform::Failure> SourceDeleteRefused(const std::string& source);

// Why a file copied into place is not placed: its copy did not arrive, or its source could not
// be deleted after it.
struct PlacingFailure {
  bool copying = true;   // the copy failed; else the delete of its source
  std::string reason;    // CopyFailure's text, or the delete's error text: "Disk full (61)"
  std::string takeBack;  // what TakeBackCopy adds: the copy may stay too
};

// Copies `from` to the file `to` (replacing the older copy there with `replace`), then deletes
// `from` unless `keep` (-K): a source that cannot be deleted takes its copy back, so that the
// file is in one place. Empty when the file is placed. `made`, when given, receives the copy
// (for a caller that deletes the source later).
std::optional<PlacingFailure> CopyIntoPlace(const std::string& from, const std::string& to,
                                            bool keep, bool replace = false,
                                            CopyOutcome* made = nullptr);

// The second half of CopyIntoPlace: deletes `from`, the source of the whole copy `made`, and
// takes the copy back when the source cannot go. Empty when the source went.
std::optional<PlacingFailure> DeleteCopiedSource(const std::string& from, const CopyOutcome& made);

// True when the safe directory's file at `older` is an older copy of the incoming file
// (`incoming`, as a look at it found it), which its diversion replaces once the new file is
// whole: a writable regular file of the incoming file's own host name, and not the incoming
// file itself. Anything else of that name is for ClearSafeName.
bool IsOlderSafeCopy(const Destination& older, const platform::FileInfo& incoming);

// What the system log line of a diversion adds when it replaces an older copy.
std::string OlderCopyNote(bool olderCopy);

// Makes way in the safe directory for a file diverted under `older`'s name: what only shares its
// DOS name with it stays (the move then refuses to go over it), so does an older copy
// (`olderCopy`), which the placement replaces; anything else of the name is deleted. With
// `openFirst`, the name is opened for appending and closed first (a missing file is created for
// it, and goes again), so that a safe directory that cannot take the file refuses before anything
// moves. The failed step; empty when the way is clear.
std::optional<platform::Failure> ClearSafeName(const Destination& older, bool olderCopy,
                                               bool openFirst);

// Appends one line for a file placed in the safe directory to `indexDir` (INDEX_DIR) +
// "S-ALARM.MSG", opened and closed around the line so that it is on disk when the call returns.
// A failure to write it is shown and logged, and the run goes on. The alarm's note
// (NoteSafeAlarm) goes with it.
void WriteSafeAlarm(std::string_view indexDir, std::string_view fileName);

// `indexDir` + "S-ALARM.MSG", and the line WriteSafeAlarm writes for `fileName` now.
std::string SafeAlarmPath(std::string_view indexDir);
std::string SafeAlarmLine(std::string_view fileName);
void WriteSafeAlarmLine(std::string_view indexDir, const std::string& line);
// A failure to write the alarm or its note: shown and logged; the run goes on.
void ReportAlarmFailure(const platform::Failure& failed);

// Notes the alarm of `source` before it is diverted to `destination` in SAFE_DIR (SKAVALM.NOT),
// so that a run killed before the alarm line leaves it to the next run, and whether a copy keeps
// its source; a note that cannot be written is reported as a failed alarm is.
void NoteSafeAlarm(std::string_view indexDir, std::string_view fileName, const std::string& source,
                   const std::string& destination, bool keepSource);
// Removes the note: the diversion failed, or its line is written.
void EndSafeAlarmNote(std::string_view indexDir);
// Writes the alarm line of a diversion that a killed run noted and made, unless S-ALARM.MSG
// already ends with it, and deletes a source that the killed run would have deleted after its
// whole copy; a note that another user may have written is never followed.
void CompleteNotedAlarm(const RunPlaces& places);

// Appends "On mm-dd-yy at hh:mm " and `text` to S-ALARM.MSG in the same way.
void WriteAlarm(std::string_view indexDir, std::string_view text);

}  // namespace skav
