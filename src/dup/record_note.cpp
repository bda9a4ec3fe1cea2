// SPDX-License-Identifier: GPL-2.0-or-later
// The records of the files on their way: before a file is moved or copied into HOLD_DIR or
// SAFE_DIR, the very record that follows the move is written to the pass's journal, so that a
// run killed between the move and the record leaves the record to the next run. The journal
// goes once the index holds the pass's records.
//
// INDEX_DIR "SKAVDUP.JNL" (services/journal.h), one entry of six lines per file: the index, the
// record, the source, the destination, the route: MOVE (a rename), COPY (the source deleted
// after the copy) or KEEP (-k), and the identity of the source as it was just before
// (IdentityLine). The record is written only for that very file at the destination, or for a
// whole copy of it. INDEX_DIR "SKAVDUP.NOT", the note of one file that older versions wrote, is
// read in the same way; one without the identity is not followed, since its record could make a
// file a duplicate that is not.
#include <unordered_set>

#include "dup/dup_internal.h"
#include "services/journal.h"
#include "services/notes.h"
#include "services/own_files.h"
#include "services/system_log.h"

namespace skav {

namespace {

constexpr size_t kRecordWidth = 79;
constexpr size_t kNoteLines = 6;
constexpr size_t kOlderNoteLines = 5;

// The records of `wanted` that `index` already holds (each carries the second it was written),
// found in one pass over it.
std::unordered_set<std::string> RecordsHeld(const std::string& index,
                                            const std::unordered_set<std::string>& wanted) {
  std::unordered_set<std::string> held;
  platform::TextFile in;
  platform::FileErrorCode code = platform::CodeOf(platform::OpenForReading(in, index));
  if (code == platform::kFileNotFound) return held;
  platform::Must(code, "opening", index);
  std::string line;
  while (held.size() < wanted.size() && platform::ReadLine(in, line))
    if (wanted.count(line)) held.insert(line);
  platform::Must(in.error, "reading", index);
  platform::Close(in);
  return held;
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

// A noted record whose file arrived, for the index it belongs to.
struct ProvenRecord {
  std::string index;
  std::string record;
  std::string notePath;
};

// The record of one note (or journal entry) at `path`, when its file arrived; otherwise it says
// why not, unless the file is still where the kill left it.
bool ProveRecord(const std::string& path, const std::vector<std::string>& lines,
                 std::vector<ProvenRecord>& proven) {
  if (std::string fault = NoteFault(lines); !fault.empty()) {
    ReportIgnoredNote(path, fault);
    return false;
  }
  FileIdentity noted = ReadIdentityLine(lines[5]);
  if (!FileArrived(noted, lines[2], lines[3])) {
    ReportUnproven(path, noted, lines[2], lines[3]);
    return false;
  }
  proven.push_back({lines[0], lines[1], path});
  return true;
}

// Appends each proven record that its index does not hold yet, in their order, with one pass
// over each index.
void WriteProvenRecords(const std::vector<ProvenRecord>& proven) {
  std::vector<std::string> indexes;
  for (const ProvenRecord& p : proven)
    if (std::find(indexes.begin(), indexes.end(), p.index) == indexes.end())
      indexes.push_back(p.index);
  for (const std::string& index : indexes) {
    std::unordered_set<std::string> wanted;
    for (const ProvenRecord& p : proven)
      if (p.index == index) wanted.insert(p.record);
    std::unordered_set<std::string> held = RecordsHeld(index, wanted);
    for (const ProvenRecord& p : proven) {
      if (p.index != index || !held.insert(p.record).second) continue;
      AppendRecordLine(index, p.record);
      std::string line = "Record of " + std::string(NameField(p.record)) +
                         " from an interrupted run written to " + index;
      platform::PrintLine(line);
      WriteSystemLog(" " + line);
    }
  }
}

std::string OlderRecordNotePath() { return Settings().INDEX_DIR + kRecordNoteName; }

}  // namespace

std::string RecordJournalPath() { return Settings().INDEX_DIR + kRecordJournalName; }

void NoteRecordAhead(Journal& journal, const std::string& record, const std::string& source,
                     const std::string& destination, std::string_view route) {
  if (journal.path.empty()) journal.path = RecordJournalPath();
  FileIdentity identity = IdentityOf(platform::GetFileInfo(source));
  platform::Must(AppendJournalEntry(journal, {Settings().IndexFile, record, source, destination,
                                               std::string(route), IdentityLine(identity)}));
}

void AppendRecordLine(const std::string& index, std::string_view record) {
  platform::TextFile out;
  platform::Must(platform::OpenForAppending(out, index));
  platform::Must(platform::WriteLine(out, record));
  platform::Must(platform::Close(out));
}

void EndRecordNotes(Journal& journal) {
  platform::Must(ClearJournal(journal));
}

void CompleteNotedRecord() {
  std::vector<ProvenRecord> proven;
  const std::string older = OlderRecordNotePath();
  Note note = ReadNote(older);
  if (note.state == Note::State::Read) ProveRecord(older, note.lines, proven);
  const std::string path = RecordJournalPath();
  JournalRead journal = ReadJournal(path);
  for (const std::vector<std::string>& entry : journal.entries) ProveRecord(path, entry, proven);
  WriteProvenRecords(proven);
  if (note.state == Note::State::Read) DeleteNote(older);
  if (journal.state == Note::State::Read) DeleteNote(path);
}

}  // namespace skav
