// PrepareIndex: the purge age, the purge line, and the records young enough copied into
// BACKUP.IDX and kept in memory for the lookups of the pass; then the index is deleted, to be
// written anew by the pass. When the purge drops nothing, the index file is renamed to
// BACKUP.IDX instead: the same lines without a copy. BACKUP.OWN records each step that leaves
// the kept records away from their index.
#include "config/config.h"
#include "dup/dup.h"
#include "services/file_idioms.h"
#include "services/calendar.h"
#include "services/screen_header.h"
#include "services/system_log.h"
#include "services/text.h"

namespace skav {

namespace {

using platform::Must;

void CreateIndexIfMissing() { MakeSureExists(ctx.settings.IndexFile); }

void DeleteOldBackup() {
  platform::FileErrorCode code = platform::DeleteFile(BackupIndexPath());
  if (code != platform::kFileNotFound) Must(code, "deleting", BackupIndexPath());
}

void ShowPurgeLine(long long purgeAge) {
  std::string line = "Deleting " + ctx.settings.IndexFile + " entries over" +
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

bool Keeps(const std::string& record, long long purgeAge, long long limit, AgeDecision& last) {
  std::string_view field = std::string_view(record).substr(std::min<size_t>(record.size(), 61), 8);
  if (!last.known || field != last.field) {
    last.field = std::string(field);
    last.keep = KeepsRecord(record, purgeAge, limit);
    last.known = true;
  }
  return last.keep;
}

// Reads the records to keep into ctx.kept, in their order. True when every record was kept
// and the index already holds exactly their lines (each ended by CR LF, nothing after a
// Ctrl-Z): then the index file itself can become BACKUP.IDX.
bool ReadKeptRecords(long long purgeAge, long long limit) {
  const std::string& indexPath = ctx.settings.IndexFile;
  platform::TextFile index;
  Must(platform::OpenForReading(index, indexPath), "opening", indexPath);
  ctx.kept = KeptRecords{};
  // The kept records take about the index's size: reserved once, not moved while growing.
  uint64_t size = platform::GetFileInfo(indexPath).size;
  ctx.kept.text.reserve(size + size / 32 + 2);  // LF-only lines gain a CR
  AgeDecision last;
  uint64_t lines = 0;
  std::string record;
  for (; platform::ReadLine(index, record); ++lines)
    if (Keeps(record, purgeAge, limit, last)) AddKeptRecord(ctx.kept, record);
  Must(index.error, "reading", indexPath);
  platform::Close(index);
  if (ctx.kept.ends.size() != lines || ctx.kept.text.size() != size) return false;
  platform::LineScan scan;
  return platform::ScanLines(indexPath, scan) == platform::kOk && scan.lines == lines &&
         scan.lineEnds == lines && scan.bareEndsUntil == 0 && scan.textEnd == size;
}

void WriteBackup() {
  const std::string backupPath = BackupIndexPath();
  platform::TextFile backup;
  Must(platform::OpenForWriting(backup, backupPath), "opening", backupPath);
  WriteKeptRecords(ctx.kept, backup, backupPath);
  Must(platform::Close(backup), "closing", backupPath);
}

}  // namespace

long long ReadPurgeAge(const CommandLine& command) {
  long long age = command.number == 0 ? 5 : command.number;
  if (Contains(command.text, "DUP0") || Contains(command.text, "DUP 0")) age = 0;
  // A negative age would purge every record, today's too: it keeps them all, as 0 does.
  return age < 0 ? 0 : age;
}

void PrepareIndex() {
  ShowScreenHeader();
  CompleteNotedRecord();  // into this run's records, before the kept ones are put back after them
  RecoverKeptRecords();
  CreateIndexIfMissing();
  DeleteOldBackup();
  ctx.dup.PurgeAge = ReadPurgeAge(ctx.command);
  ShowPurgeLine(ctx.dup.PurgeAge);
  bool indexIsBackup = ReadKeptRecords(ctx.dup.PurgeAge, ctx.today.JulianDay - ctx.dup.PurgeAge);
  if (!indexIsBackup) WriteBackup();
  WriteBackupNote(ctx.settings.IndexFile, "PURGED");
  if (indexIsBackup) {
    Must(platform::RenameFile(ctx.settings.IndexFile, BackupIndexPath()), "renaming",
         ctx.settings.IndexFile);
  } else {
    Must(platform::DeleteFile(ctx.settings.IndexFile), "deleting", ctx.settings.IndexFile);
  }
  WriteBackupNote(ctx.settings.IndexFile, "CHECKING");
}

}  // namespace skav
