// SPDX-License-Identifier: GPL-2.0-or-later
// The note of the record of a file on its way: written before a file is moved or copied into
// HOLD_DIR or SAFE_DIR, holding the very record that follows the move, so that a run killed
// between the move and the record leaves the record to the next run. The note of one file takes
// the place of the note of the file before it, whose record is written by then; the pass removes
// the last one at its end.
//
// INDEX_DIR "SKAVDUP.NOT", six lines: the index, the record, the source, the destination, the
// route: MOVE (a rename), COPY (the source deleted after the copy) or KEEP (-k), and the identity
// of the source as it was just before (IdentityLine). The record is written only for that very
// file at the destination, or for a whole copy of it; a note without the identity (left by an
// older version) is not followed, since its record could make a file a duplicate that is not.
#include "config/config.h"
#include "dup/dup.h"
#include "services/notes.h"
#include "services/own_files.h"
#include "services/system_log.h"

namespace skav {

namespace {

constexpr size_t kRecordWidth = 79;
constexpr size_t kNoteLines = 6;
constexpr size_t kOlderNoteLines = 5;

// True when the index already holds that very record (it carries the second it was written).
bool IndexHolds(const std::string& index, const std::string& record) {
  platform::TextFile in;
  std::optional<platform::Failure> opened = platform::OpenForReading(in, index);
  if (platform::CodeOf(opened) == platform::kFileNotFound) return false;
  platform::Must(opened);
  std::string line;
  bool found = false;
  while (!found && platform::ReadLine(in, line)) found = line == record;
  platform::Must(in.error, "reading", index);
  platform::Close(in);
  return found;
}

// The noted file (or its whole copy) reached its destination, or a MOV run has since moved it on
// from HOLD_DIR to TOSS_DIR under the same name.
bool FileArrived(const FileIdentity& noted, const std::string& source,
                 const std::string& destination) {
  if (HoldsNotedFile(noted, source, destination)) return true;
  const RunSettings& s = Settings();
  std::string directory = platform::DosDirectoryPart(destination);
  if (s.TOSS_DIR.empty() || !SameDirectory(directory, s.HOLD_DIR)) return false;
  return HoldsNotedFile(noted, source, s.TOSS_DIR + destination.substr(directory.size()));
}

// A noted file that did not arrive: silent while it is still at its source (the run was killed
// before the move, and this run looks at it again), else named.
void ReportUnproven(const std::string& path, const FileIdentity& noted, const std::string& source,
                    const std::string& destination) {
  platform::FileInfo atSource = platform::GetFileInfo(source);
  if (platform::GetFileInfo(destination).exists)
    ReportIgnoredNote(path, destination + " is not the file it names");
  else if (!atSource.exists)
    ReportIgnoredNote(path, source + " went elsewhere than " + destination);
  else if (!IsSameFile(noted, atSource))
    ReportIgnoredNote(path, source + " is not the file it names");
}

// Why a note is not followed; empty when it may be.
std::string NoteFault(const std::vector<std::string>& note) {
  if (note.size() == kOlderNoteLines) return "it names no file identity (an older version's note)";
  if (note.size() < kNoteLines) return "it is incomplete";
  if (!ReadIdentityLine(note[5]).known) return "its file identity is unreadable";
  const std::string& index = note[0];
  if (note[1].size() != kRecordWidth) return "its record is no index record";
  if (note[4] != "MOVE" && note[4] != "COPY" && note[4] != "KEEP") return "its route is unknown";
  if (index != Settings().IndexFile && !InDirectories(index, {Settings().INDEX_DIR}))
    return index + " is neither the index nor in INDEX_DIR";
  std::vector<std::string> places = NoteDirectories(Places());
  places.push_back(Settings().SATELITE_IN);
  for (const std::string& path : {note[2], note[3]})
    if (!InDirectories(path, places))
      return path + " is outside SATELITE_IN, HOLD_DIR, TOSS_DIR, SAFE_DIR and INDEX_DIR";
  if (SameDirectory(platform::DosDirectoryPart(note[2]), platform::DosDirectoryPart(note[3])))
    return "its source and destination are one directory";
  return {};
}

}  // namespace

std::string RecordNotePath() { return Settings().INDEX_DIR + kRecordNoteName; }

void NoteRecordAhead(const std::string& record, const std::string& source,
                     const std::string& destination, std::string_view route) {
  FileIdentity identity = IdentityOf(platform::GetFileInfo(source));
  platform::Must(WriteNextNote(RecordNotePath(), {Settings().IndexFile, record, source, destination,
                                                  std::string(route), IdentityLine(identity)}));
}

void AppendRecordLine(const std::string& index, std::string_view record) {
  platform::TextFile out;
  platform::Must(platform::OpenForAppending(out, index));
  platform::Must(platform::WriteLine(out, record));
  platform::Must(platform::Close(out));
}

void EndRecordNotes() { DeleteNote(RecordNotePath()); }

void CompleteNotedRecord() {
  const std::string path = RecordNotePath();
  Note note = ReadNote(path);
  if (note.state != Note::State::Read) return;
  if (std::string fault = NoteFault(note.lines); !fault.empty()) {
    ReportIgnoredNote(path, fault);
    return;
  }
  const std::string& index = note.lines[0];
  const std::string& record = note.lines[1];
  const std::string& source = note.lines[2];
  const std::string& destination = note.lines[3];
  FileIdentity noted = ReadIdentityLine(note.lines[5]);
  bool arrived = FileArrived(noted, source, destination);
  if (!arrived) ReportUnproven(path, noted, source, destination);
  if (arrived && !IndexHolds(index, record)) {
    AppendRecordLine(index, record);
    std::string line = "Record of " + std::string(NameField(record)) +
                       " from an interrupted run written to " + index;
    platform::PrintLine(line);
    WriteSystemLog(" " + line);
  }
  DeleteNote(path);
}

}  // namespace skav
