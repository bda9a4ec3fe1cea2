// SPDX-License-Identifier: GPL-2.0-or-later
// The note of a safe-directory alarm: written before a file is diverted to SAFE_DIR, so that a
// run killed between the diversion and its alarm line leaves the line to the next run, and
// removed once the line is written (or the diversion failed).
//
// INDEX_DIR "SKAVALM.NOT", five lines: the alarm line, the file's path in SAFE_DIR, the identity
// of the file before it went (IdentityLine), its source path, and KEEP or MOVE: whether a copy
// keeps its source (-k) or the source is deleted once the copy is whole. A run killed between a
// whole copy and the source's deletion leaves the deletion to the next run, which makes it only
// for the noted source beside a copy of the same bytes, so that the file is not diverted twice.
#include "platform/platform.h"
#include "services/file_idioms.h"
#include "services/notes.h"
#include "services/own_files.h"
#include "services/placement.h"

namespace skav {

namespace {

constexpr size_t kAlarmNoteLines = 5;
constexpr std::string_view kAlarmEnd = " was placed in the Safe Directory";

std::string AlarmNotePath(std::string_view indexDir) {
  return std::string(indexDir) + kAlarmNoteName;
}

// Why the note is not followed; empty when it may be.
std::string AlarmNoteFault(const std::vector<std::string>& note, const RunPlaces& run) {
  if (note.size() < kAlarmNoteLines) return "it is incomplete";
  if (!note[0].starts_with("On ") || !note[0].ends_with(kAlarmEnd))
    return "its alarm line is no alarm line";
  if (run.safe.empty() || !InDirectories(note[1], {run.safe}))
    return note[1] + " is outside SAFE_DIR";
  if (!ReadIdentityLine(note[2]).known) return "its file identity is unreadable";
  if (note[4] != "KEEP" && note[4] != "MOVE") return "its route is unknown";
  std::vector<std::string> places = NoteDirectories(run);
  places.push_back(run.inbound);
  if (!InDirectories(note[3], places))
    return note[3] + " is outside SATELITE_IN, HOLD_DIR, TOSS_DIR, SAFE_DIR and INDEX_DIR";
  if (SameDirectory(platform::DosDirectoryPart(note[3]), platform::DosDirectoryPart(note[1])))
    return "its source and destination are one directory";
  return {};
}

// The noted source beside its whole copy: the diversion's last step, its deletion, is left.
void FinishDiversion(const FileIdentity& noted, const std::string& source,
                     const std::string& copy) {
  if (!IsSameFile(noted, platform::GetFileInfo(source)) || !SameBytes(source, copy)) return;
  if (std::optional<platform::Failure> failed = platform::DeleteFile(source))
    ReportAlarmFailure(*failed);
}

bool AlarmAlreadyLast(std::string_view indexDir, const std::string& line) {
  const std::string path = SafeAlarmPath(indexDir);
  if (platform::GetFileInfo(path).kind != platform::FileKind::Regular) return false;
  std::vector<std::string> lines = ReadTextLines(path);
  return !lines.empty() && lines.back() == line;
}

}  // namespace

void NoteSafeAlarm(std::string_view indexDir, std::string_view fileName, const std::string& source,
                   const std::string& destination, bool keepSource) {
  std::optional<platform::Failure> failed = WriteNote(
      AlarmNotePath(indexDir), {SafeAlarmLine(fileName), destination,
                        IdentityLine(IdentityOf(platform::GetFileInfo(source))), source,
                        keepSource ? "KEEP" : "MOVE"});
  if (failed) ReportAlarmFailure(*failed);
}

void EndSafeAlarmNote(std::string_view indexDir) {
  const std::string path = AlarmNotePath(indexDir);
  std::optional<platform::Failure> failed = platform::DeleteFile(path);
  // Where the note could not be written, there is none to remove.
  platform::FileErrorCode code = platform::CodeOf(failed);
  if (failed && code != platform::kFileNotFound && code != platform::kPathNotFound)
    ReportAlarmFailure(*failed);
}

void CompleteNotedAlarm(const RunPlaces& places) {
  const std::string path = AlarmNotePath(places.index);
  Note note = ReadNote(path);
  if (note.state != Note::State::Read) return;
  if (std::string fault = AlarmNoteFault(note.lines, places); !fault.empty()) {
    ReportIgnoredNote(path, fault);
    return;
  }
  const std::string& line = note.lines[0];
  const std::string& destination = note.lines[1];
  FileIdentity noted = ReadIdentityLine(note.lines[2]);
  const std::string& source = note.lines[3];
  if (HoldsNotedFile(noted, source, destination)) {
    if (note.lines[4] == "MOVE") FinishDiversion(noted, source, destination);
    if (!AlarmAlreadyLast(places.index, line)) WriteSafeAlarmLine(places.index, line);
  }
  DeleteNote(path);
}

}  // namespace skav
