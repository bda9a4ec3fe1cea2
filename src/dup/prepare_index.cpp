// SPDX-License-Identifier: GPL-2.0-or-later
// PrepareIndex: the purge age, the purge line, and the records young enough copied into
// BACKUP.IDX, where the lookups of the pass read them; then the index is deleted, to be written
// anew by the pass. When the purge drops nothing, the index file is renamed to BACKUP.IDX
// instead: the same lines without a copy. BACKUP.OWN records each step that leaves
// the kept records away from their index.
#include "config/config.h"
#include "dup/dup_internal.h"
#include "services/calendar.h"
#include "services/file_idioms.h"
#include "services/placement.h"
#include "services/screen_header.h"
#include "services/system_log.h"
#include "services/text.h"

namespace skav {

namespace {

using platform::Must;

void CreateIndexIfMissing() { MakeSureExists(Settings().IndexFile); }

void DeleteOldBackup() {
  std::optional<platform::Failure> deleted = platform::DeleteFile(BackupIndexPath());
  if (platform::CodeOf(deleted) != platform::kFileNotFound) Must(deleted);
}

void ShowPurgeLine(long long purgeAge) {
  std::string line = "Deleting " + Settings().IndexFile + " entries over" +
                     NumberText(static_cast<double>(purgeAge)) + " days old.";
  WriteSystemLog(" " + line);
  platform::Locate(5, 1);
  platform::PrintLine(std::string(78, ' '));
  platform::Locate(5, 1);
  platform::PrintLine(line);
}

// The date field decides alone, and records written by one run share it: the last decision is
// remembered.
struct AgeDecision {
  std::string field;
  bool keep = false;
  bool known = false;
};

bool Keeps(std::string_view record, long long purgeAge, long long limit, AgeDecision& last) {
  std::string_view field = record.substr(std::min<size_t>(record.size(), 61), 8);
  if (!last.known || field != last.field) {
    last.field = std::string(field);
    last.keep = KeepsRecord(record, purgeAge, limit);
    last.known = true;
  }
  return last.keep;
}

// The backup being written: opened only once a record is dropped or a line is not yet as
// WriteLine writes it, so that an index kept whole is read and never copied.
struct Backup {
  const std::string& path;
  platform::TextFile file;
  platform::LineCopy copy;
};

void StartBackup(Backup& backup, const platform::LineStream& index, uint64_t keptUntil) {
  Must(platform::OpenForWriting(backup.file, backup.path));
  Must(platform::CopyLines(index, 0, keptUntil, backup.file, backup.copy));
}

}  // namespace

bool PurgeIndex(const std::string& indexPath, const std::string& backupPath, long long purgeAge,
                long long limit, KeptRecords* lookUps) {
  platform::LineStream index;
  Must(platform::OpenLineStream(index, indexPath));
  Backup backup{backupPath, {}, {}};
  bool writing = false;
  uint64_t keptUntil = 0;  // before the backup starts, every line up to here is kept as it is
  AgeDecision last;
  platform::StreamLine line;
  while (platform::NextLine(index, line)) {
    bool keep = Keeps(line.text, purgeAge, limit, last);
    if (keep && lookUps) SeeKeptRecord(*lookUps, line.text);
    if (!writing) {
      if (keep && line.crLf) {
        keptUntil = line.next;
        continue;
      }
      StartBackup(backup, index, keptUntil);
      writing = true;
    }
    if (keep)
      Must(platform::CopyLine(index, line, backup.file, backup.copy));
  }
  Must(index.file.error, "reading", indexPath);
  // Bytes after a Ctrl-Z are no lines: the index is not its lines alone.
  if (!writing && !index.cut) return true;
  if (!writing) StartBackup(backup, index, keptUntil);
  Must(platform::FinishLineCopy(index, backup.file, backup.copy));
  Must(platform::Close(backup.file));
  return false;
}

long long ReadPurgeAge(const CommandLine& command) {
  long long age = command.number == 0 ? 5 : command.number;
  if (command.zeroAge) age = 0;
  // A negative age would purge every record, today's too: it keeps them all, as 0 does.
  return age < 0 ? 0 : age;
}

namespace {

// Renamed, the index itself becomes the kept records' file. CHECKING can be noted before the
// rename: until the rename, BACKUP.IDX is missing and putting back "its" records changes
// nothing, so the note needs no PURGED step and the rename no sync of its own (a power cut
// that undoes it leaves the index whole).
void KeepIndexAsBackup() {
  WriteBackupNote(Settings().IndexFile, "CHECKING", Settings().IndexFile);
  Must(platform::RenameFile(Settings().IndexFile, BackupIndexPath()));
}

}  // namespace

void PrepareIndex(DupRun& run) {
  ShowScreenHeader();
  CompleteNotedRecord();  // into this run's records, before the kept ones are put back after them
  CompleteNotedAlarm(Places());
  RecoverKeptRecords();
  CreateIndexIfMissing();
  DeleteOldBackup();
  run.PurgeAge = ReadPurgeAge(Switches());
  ShowPurgeLine(run.PurgeAge);
  run.kept = KeptRecords{};
  run.kept.path = BackupIndexPath();
  run.kept.pathIsClean = true;  // checked as it is, or written so
  StartLookUps(run.kept, run.expectedNames);
  bool indexIsBackup = PurgeIndex(Settings().IndexFile, BackupIndexPath(), run.PurgeAge,
                                  ctx.today.JulianDay - run.PurgeAge, &run.kept);
  if (indexIsBackup) {
    KeepIndexAsBackup();
  } else {
    WriteBackupNote(Settings().IndexFile, "PURGED", BackupIndexPath());
    Must(platform::DeleteFile(Settings().IndexFile));
    WriteBackupNote(Settings().IndexFile, "CHECKING", BackupIndexPath());
  }
}

}  // namespace skav
