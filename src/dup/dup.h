// SPDX-License-Identifier: GPL-2.0-or-later
// Duplicate checking (DUP): the duplicate index, the check pass over the inbound directory, the
// run summary.
//
// The index (IndexFile) holds one 79-character record per file that a DUP run let through,
// changed or diverted: the listing line, the kind, the day name, the date and the time. At the
// start of the check the records younger than the purge age are copied into INDEX_DIR
// "BACKUP.IDX" and kept in memory, and the index is deleted; the pass writes a new index with this
// run's records, and the summary puts the kept records back after them. INDEX_DIR "BACKUP.OWN"
// notes, while the kept records are away from their index, which index they belong to and how
// far the run got, so that the next DUP run can put them back after an interrupted one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/config.h"
#include "platform/platform.h"
#include "services/notes.h"
#include "services/placement.h"
#include "services/run_context.h"

namespace skav {

// ---------------------------------------------------------------------------------------------
// The state of a DUP run.

// ---------------------------------------------------------------------------------------------
// The duplicate index.

enum class LookUpResult { NotFound, Duplicate, Changed };

// Purges the index by age into BACKUP.IDX at the start of the duplicate check.
void PrepareIndex();

// The purge age of a command line: the number after "DUP" (5 when none), 0 for "DUP0"/"DUP 0".
long long ReadPurgeAge(const CommandLine& command);

// The record's date field (columns 62-69) with its century: "02-12-94" gives "02-12-1994",
// "03-01-05" gives "03-01-2005"; years 90 to 99 belong to the 1900s.
std::string WidenedRecordDate(std::string_view record);

// True when a record stays in the index: a purge age of 0, or a day after `limit`.
bool KeepsRecord(std::string_view record, long long purgeAge, long long limit);

// The name field of a listing line or a record: columns 1-12, trailing blanks removed.
std::string_view NameField(std::string_view line);

// The index record of a listing line: listing line, kind ("  New  ", "  Chg  ", "  Saf  "), the
// run's padded day name, two blanks, the date mm-dd-yy, two blanks, the time hh:mm:ss.
std::string IndexRecord(std::string_view listingLine, std::string_view kind);

// Appends the record of a listing line to the index (created when missing).
void AppendIndexRecord(std::string_view listingLine, std::string_view kind);

// Appends one record line to `index` (created when missing).
void AppendRecordLine(const std::string& index, std::string_view record);

// INDEX_DIR "SKAVDUP.NOT": the record of the file on its way, written before it is moved or
// copied (`route` MOVE, COPY or KEEP), so that a run killed before the record leaves it to the
// next one. The pass removes the last note at its end (EndRecordNotes); the next DUP run, before
// it puts kept records back, writes the noted record when the file arrived and the index does not
// hold it yet (CompleteNotedRecord).
std::string RecordNotePath();
void NoteRecordAhead(const std::string& record, const std::string& source,
                     const std::string& destination, std::string_view route);
void EndRecordNotes();
void CompleteNotedRecord();

// Copies the records of the index `indexPath` younger than `limit` (all of them with a purge age
// of 0) into `backupPath`, in their order. Returns true, writing nothing, when every record is
// kept and the index already holds exactly their lines (each ended by CR LF, nothing after a
// Ctrl-Z): then the index file itself can become the backup.
bool PurgeIndex(const std::string& indexPath, const std::string& backupPath, long long purgeAge,
                long long limit);

// Adds one record at the end of the records held in memory.
void AddKeptRecord(KeptRecords& kept, std::string_view record);
std::string_view KeptRecord(const KeptRecords& kept, size_t k);

// Writes the records held in memory, in their order, to `file` open for writing.
void WriteKeptRecords(const KeptRecords& kept, platform::TextFile& file);

// Finds, in one pass over the kept records (one read of their file), the first record of each of
// `names` and holds it in memory, so that their lookups need no further pass; and the place of
// each of `records` among them (KeptRecords::recordPlace).
void PrepareLookUps(KeptRecords& kept, const std::vector<std::string>& names,
                    const std::vector<std::string>& records = {});

// The most recent kept record whose name field is `name`; false when none has it.
bool FindFirstRecord(std::string_view name, std::string_view& record);

// Whether two listing lines or records agree in size, date and time (columns 13-43).
bool SameListing(std::string_view a, std::string_view b);

// Every kept record, from the top.
void VisitKeptRecords(const std::function<void(std::string_view)>& visit);

// The most recent kept record whose name field is `name` decides: Duplicate when its first 43
// characters are the listing line, Changed otherwise; NotFound when no record has that name.
// A name not prepared costs a pass over the kept records.
LookUpResult LookUpFile(std::string_view listingLine, std::string_view name);

// Shows "Processing " and the index, and puts the kept records back after this run's records.
void MergeKeptRecords();

// INDEX_DIR + "BACKUP.IDX", where the kept records stay until the next DUP run.
std::string BackupIndexPath();

// BACKUP.OWN in INDEX_DIR: the index whose kept records are away from it, and the phase.
//   "PURGED"      BACKUP.IDX is complete; the index may still be there, whole.
//   "CHECKING"    the index is gone or holds only records of the run since.
//   "MERGING n"   the index is being replaced by the merged index of n bytes.
// A third line names the file that holds the kept records (BACKUP.IDX, or the index that becomes
// it) by its identity; a note of an older version has none. The note is written under a scratch
// name and put in place in one step.
struct BackupNote {
  bool present = false;
  std::string owner;
  std::string phase;
  bool namesKept = false;
  FileIdentity kept;
};

BackupNote ReadBackupNote();
void WriteBackupNote(const std::string& owner, std::string_view phase,
                     const std::string& keptFile);
void DeleteBackupNote();

// Puts back the kept records that an interrupted run left in BACKUP.IDX into the index they
// were kept from, as BACKUP.OWN notes it; nothing when no run was interrupted.
void RecoverKeptRecords();

// Appends the lines of the text file `from` to `to`, as ReadLine reads and WriteLine writes
// them; lines already ended by CR LF are copied as byte ranges. With `clean`, the caller knows
// that the file is such lines alone, and it is copied whole.
void AppendLinesOf(const std::string& from, platform::TextFile& to, bool clean = false);

// Replaces `index` with its own records (when it exists) followed by the `kept` records, in
// one step, noting the step in BACKUP.OWN first; then deletes BACKUP.OWN.
void CommitMerge(const std::string& index, const KeptRecords& kept);

// ---------------------------------------------------------------------------------------------
// Host names of aliased files.
//
// The index knows a file by its DOS name; a long host name's alias can pass to another file
// (two names of one basis that want the same number never meet in one directory, or a name's
// number shifts with the others listed beside it). The host-name file beside the index keeps the
// host name behind the alias of each record: one line per record, the record's 79 characters, a
// blank, the host name's length in bytes, a blank, and the host name with every byte outside
// "!" to "~" and every "%" written as "%" and two upper-case hex digits:
//   REPO~113.ZIP         1,024 02-11-94  08:00   New  Saturday   02-12-94  14:05:00 19 report_20_final.zip
// A line is written before its record, and counts only while the index holds that very record,
// so that neither a line left by a killed run nor one cut short can name a file wrongly.

// The file is HostNameFilePath (services/own_files.h).
std::string HostNameEntry(std::string_view record, std::string_view hostName);
// False for a line that is no whole entry.
bool ReadHostNameEntry(std::string_view line, std::string& record, std::string& hostName);
void AppendHostNameEntry(const std::string& index, std::string_view record,
                         std::string_view hostName);
// Drops the entries whose records the purge drops (KeepsRecord), lines that are no entry and a
// line right after the same line (a killed run's, written again by the next run): the file is
// written anew under a scratch name and put in place in one step, when anything goes.
void PurgeHostNames(const std::string& index, long long purgeAge, long long limit);

// One listed inbound file as the check knows it: its listing line and DOS name (both changed
// when it takes another alias), and its host name when the name is an alias.
struct InboundFile {
  std::string line;
  std::string name;
  std::string hostName;
};

// Prepares the lookups of the listed files (PrepareLookUps), with the host names of the records
// they may be.
void PrepareIdentities(const std::vector<std::string>& lines);

// The outcome of a listed file. A file known by an alias is the file of the most recent record
// whose host name is its own (it takes that record's alias when it can); else, when its alias
// is another file's, a new file under an alias of its own that no record of the window holds;
// a record of its alias without a host name, or no alias free, cannot be told apart: Changed.
LookUpResult LookUpIdentity(InboundFile& file);

// Writes the host-name entry of a record of `file` (when it has a host name) before the record.
void NoteRecordIdentity(const InboundFile& file, std::string_view record);

// ---------------------------------------------------------------------------------------------
// The check pass.

// Gives every inbound file its outcome: duplicate, changed, new, or stopped overwrite.
void RunDupPass();

// "*.*", or the -f value; "TIC" is refused with a warning.
std::string ChooseFileSpec();

// No hold or toss directory to move files to, or the inbound directory is one of them.
bool MovesAreDisabled();

// One listing line of the inbound directory: looked up, acted on, counted and recorded.
void CheckFile(const std::string& listingLine);

// True when a TIC file of the inbound (ctx.dup.ticNames, still there or passed on to HOLD_DIR in
// this pass) or one waiting in HOLD_DIR announces the inbound file `name` as a release: it names
// the file, its Size and Crc lines fit it, and a Replaces mask matches its name. Says so in the system log; Replaces values
// that are no DOS file mask are ignored with a line each.
bool AnnouncedRelease(const std::string& name);

// The file operations of the pass. Each returns true when done; otherwise it has shown and
// logged the failure ("* " + `what` + ": " + reason, the log adding what was tried) and the file
// is where it was.
void ReportPassFailure(std::string_view name, std::string_view what, std::string_view reason,
                       std::string_view detail);
//
// An inbound file goes into another directory as DestinationOf addresses it there: by its host
// name when the inbound directory knows it by an alias; the lines name it by its DOS name.
Destination InboundFileIn(const std::string& directory, std::string_view name);
// SATELITE_IN + name renamed into `directory` (never over a file there).
bool RenameForPass(std::string_view name, std::string_view what, const std::string& directory);
bool DeleteForPass(std::string_view name, std::string_view what, const std::string& path);
// A copy of SATELITE_IN + name into `directory` (never over a file there), done when it has
// arrived with the source's size, and the source deleted unless `keep` (CopyIntoPlace); a
// failure names its cause. A read-only source is refused before anything is copied
// (SourceKeptForCopy), so that no copy is made and no older copy touched for it.
bool CopyAndDeleteForPass(std::string_view name, std::string_view what,
                          const std::string& directory, bool keep);
bool SourceKeptForCopy(std::string_view name);
// Deletes an older file of that name in SAFE_DIR, as a diversion replaces it; a file that only
// shares the DOS name stays.
bool ClearSafeCopy(std::string_view name, std::string_view what);
// False (shown and logged) when there is no SAFE_DIR, or it is the inbound directory itself.
bool HasSafeDirectory(std::string_view name, std::string_view what);

// ---------------------------------------------------------------------------------------------
// The summary.

// Shows and logs the counts, merges the kept index records back, warns when nothing moved.
void ShowDupSummary();

// A count line: the number as an item, the label from column 15. The log's line begins with a
// blank and its label with another.
std::string ScreenCountLine(long long count, std::string_view label);
std::string LogCountLine(long long count, std::string_view label);

}  // namespace skav
