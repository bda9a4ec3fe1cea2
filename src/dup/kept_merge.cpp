// SPDX-License-Identifier: GPL-2.0-or-later
// Putting the kept records back. The merged index is written under a scratch name beside the
// index and put in its place in one step, so that the index is always either this run's records
// alone or the whole merged index. BACKUP.OWN says which index the kept records belong to and
// how far the run got; the next DUP run reads it to finish what an interrupted run left undone.
#include <charconv>

#include "config/config.h"
#include "dup/dup_internal.h"
#include "services/notes.h"
#include "services/own_files.h"
#include "services/system_log.h"

namespace skav {

namespace {

using platform::Must;

std::string NotePath() { return Settings().INDEX_DIR + kBackupNoteName; }

// Copies the lines of `from`, when it exists, to the end of `to`.
void CopyLinesIfPresent(const std::string& from, platform::TextFile& to) {
  if (platform::FileExists(from)) AppendLinesOf(from, to);
}

// The kept records that BACKUP.IDX holds; none when it is missing.
KeptRecords LoadKeptRecords(const std::string& path) {
  KeptRecords kept;
  if (platform::FileExists(path)) kept.path = path;
  return kept;
}

// Whether the index named by the note still lacks its kept records.
bool MergeNeeded(const BackupNote& note) {
  platform::FileInfo index = platform::GetFileInfo(note.owner);
  // The index is still the very file that was to hold the kept records: they are all in it.
  if (note.namesKept && IsSameFile(note.kept, index)) return false;
  if (note.phase == "PURGED") return !index.exists;  // still there, whole, or already deleted
  std::string_view merging = "MERGING ";
  if (note.phase.starts_with(merging)) {
    uint64_t size = 0;
    std::string_view digits = std::string_view(note.phase).substr(merging.size());
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), size);
    bool readable = error == std::errc() && end == digits.data() + digits.size();
    // The merged index alone has that size: a smaller one is this run's records alone.
    return !(readable && index.exists && index.size == size);
  }
  return true;  // CHECKING, or a phase unknown: putting records back twice loses nothing
}

}  // namespace

void AppendLinesOf(const std::string& from, platform::TextFile& to, bool clean) {
  platform::LineStream in;
  Must(platform::OpenLineStream(in, from));
  platform::LineCopy copy;
  if (clean) {
    Must(platform::CopyLines(in, 0, platform::GetFileInfo(from).size, to, copy));
  } else {
    platform::StreamLine line;
    while (platform::NextLine(in, line))
      Must(platform::CopyLine(in, line, to, copy));
    Must(in.file.error, "reading", from);
  }
  Must(platform::FinishLineCopy(in, to, copy));
}

std::string BackupIndexPath() { return Settings().INDEX_DIR + kBackupIndexName; }

BackupNote ReadBackupNote() {
  BackupNote note;
  Note read = ReadNote(NotePath(), true);
  if (read.state != Note::State::Read) return note;
  const std::vector<std::string>& lines = read.lines;
  note.present = true;
  if (lines.size() > 0) note.owner = lines[0];
  if (lines.size() > 1) note.phase = lines[1];
  note.namesKept = lines.size() > 2;
  if (note.namesKept) note.kept = ReadIdentityLine(lines[2]);
  return note;
}

void WriteBackupNote(const std::string& owner, std::string_view phase,
                     const std::string& keptFile) {
  std::string scratch;
  Must(WriteScratchLines(
      NotePath(),
      {owner, std::string(phase), IdentityLine(IdentityOf(platform::GetFileInfo(keptFile)))},
      scratch, true));
  Must(platform::CommitFile(scratch, NotePath()));
}

void DeleteBackupNote() {
  std::optional<platform::Failure> deleted = platform::DeleteFile(NotePath());
  if (platform::CodeOf(deleted) != platform::kFileNotFound) Must(deleted);
}

void CommitMerge(const std::string& index, const KeptRecords& kept) {
  // CommitFile syncs the moves of the pass with their records before the index that holds those
  // records becomes the one that counts: a power cut never leaves a record whose file went back
  // to the inbound directory, where the next run would take it for a duplicate.
  const std::string scratch = platform::DosDirectoryPart(index) + kIndexScratchName;
  platform::TextFile out;
  Must(platform::OpenForWriting(out, scratch));
  CopyLinesIfPresent(index, out);
  if (kept.path.empty()) {
    WriteKeptRecords(kept, out);
  } else {
    AppendLinesOf(kept.path, out, kept.pathIsClean);
  }
  Must(platform::Close(out));
  uint64_t size = platform::GetFileInfo(scratch).size;
  WriteBackupNote(index, "MERGING " + std::to_string(size), kept.path);
  Must(platform::CommitFile(scratch, index));
  DeleteBackupNote();
}

void MergeKeptRecords(const DupRun& run) {
  platform::PrintLine("Processing " + Settings().IndexFile);
  CommitMerge(Settings().IndexFile, run.kept);
  PurgeHostNames(Settings().IndexFile, run.PurgeAge, ctx.today.JulianDay - run.PurgeAge);
}

void RecoverKeptRecords() {
  BackupNote note = ReadBackupNote();
  if (!note.present) return;
  if (note.owner.empty() || !MergeNeeded(note)) {
    DeleteBackupNote();
    return;
  }
  // Only the very records that were kept go back: another BACKUP.IDX stays out of the index.
  platform::FileInfo backup = platform::GetFileInfo(BackupIndexPath());
  if (note.namesKept && backup.exists && !IsSameFile(note.kept, backup)) {
    ReportIgnoredNote(NotePath(), BackupIndexPath() + " is not the file it names");
    return;
  }
  CommitMerge(note.owner, LoadKeptRecords(BackupIndexPath()));
  std::string line = "Kept records of an interrupted run put back into " + note.owner;
  platform::PrintLine(line);
  WriteSystemLog(" " + line);
}

}  // namespace skav
