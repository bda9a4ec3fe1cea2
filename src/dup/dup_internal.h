// SPDX-License-Identifier: GPL-2.0-or-later
// Duplicate checking (DUP), its steps: the duplicate index, the check pass over the inbound
// directory, the run summary. For the steps of src/dup and their tests; the rest of the program
// sees only dup.h.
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
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/config.h"
#include "dup/dup.h"
#include "platform/platform.h"
#include "services/journal.h"
#include "services/notes.h"
#include "services/placement.h"
#include "services/run_context.h"

namespace skav {

// The index's steps one at a time, for the fuzz target of the index: StartIndexCheck purges the
// index into BACKUP.IDX as a DUP run begins, IndexLookUp looks a listing line up against the
// kept records as the pass does, EndIndexCheck merges them back as the summary does.
struct DupRun;
enum class LookUpResult { NotFound, Duplicate, Changed };
std::shared_ptr<DupRun> StartIndexCheck();
LookUpResult IndexLookUp(DupRun& run, std::string_view listingLine);
void EndIndexCheck(DupRun& run);

// The name field of a listing line or a record: columns 1-12, trailing blanks removed.
std::string_view NameField(std::string_view line);

// A line of the host-name file beside the index (see AppendHostNameEntry), and reading one
// back; false for a line that is no whole entry.
std::string HostNameEntry(std::string_view record, std::string_view hostName);
bool ReadHostNameEntry(std::string_view line, std::string& record, std::string& hostName);

// ---------------------------------------------------------------------------------------------
// The state of a DUP run.

struct DupCounts {
  long long New = 0;
  long long Duplicated = 0;
  long long Changed = 0;
  long long OverwritesStopped = 0;
};

// The host names behind the aliases of index records, as far as a DUP pass needs them: those of
// the records of its listed names and of its listed host names, from the host-name file.
struct RecordHosts {
  std::unordered_map<std::string, std::string> hostOf;  // record -> host name; "" when two differ
  std::unordered_map<std::string, std::vector<std::string>> recordsOf;  // host name -> records
  // The names with "~" of the kept records and of this run's, once a fresh alias was needed.
  std::unordered_set<std::string> heldAliases;
  std::unordered_set<std::string> recordedAliases;  // this run's records' names with "~"
  bool heldKnown = false;
};


// Hashes names as text of any kind, so that a name can be looked up without a copy.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

// The records kept from earlier runs, in their order, with the lookups prepared for the names
// of the inbound listing. In a run they stay in their file, BACKUP.IDX, which is read as a
// stream: only the first record of each prepared name is held in memory.
struct KeptRecords {
  std::string path;            // the file that holds them; empty when all of them are in `text`
  bool pathIsClean = false;    // its lines, as this run wrote or checked them, all end in CR LF
  std::string text;            // records held in memory, one after another, each followed by CR LF
  std::vector<uint64_t> ends;  // record k (from 0) ends in `text` at ends[k], before its CR LF
  // Prepared names: the number of the first record with that name in `text`, -1 when none.
  std::unordered_map<std::string, int64_t, NameHash, std::equal_to<>> firstRecord;
  // Prepared records: for each record asked for, its place from the top, -1 when none is it.
  std::unordered_map<std::string, int64_t, NameHash, std::equal_to<>> recordPlace;
  // Lookups prepared as the purge passes the records by (StartLookUps, SeeKeptRecord): the
  // filter of the names and the number of records seen.
  std::vector<bool> filter;
  int64_t seen = 0;
};

// What one DUP run keeps while it works, made by RunDup and handed down to its steps; nothing
// of it survives the run.
// One listed inbound file as the check knows it: its listing line and DOS name (both changed
// when it takes another alias), and its host name when the name is an alias.
struct InboundFile {
  std::string line;
  std::string name;
  std::string hostName;
};

// A source copied into HOLD_DIR on another drive, deleted only after the sync that makes its
// copy durable; records[record] is its record.
struct CopiedSource {
  InboundFile file;
  CopyOutcome made;
  size_t record = 0;
};

struct DupRun {
  long long PurgeAge = 0;
  std::string FileSpec;
  bool MovesDisabled = false;
  DupCounts counts;
  RecordHosts hosts;
  std::vector<std::string> ticNames;  // the TIC files of the listing, which may announce releases
  bool holdTicsRead = false;          // holdTicNames has been looked for
  std::vector<std::string> holdTicNames;  // the TIC files of HOLD_DIR at the first changed file
  // The names the inbound directory holds before the index is prepared, whose lookups the purge
  // prepares in its pass over the records (a name listed later costs a pass of its own).
  std::vector<std::string> expectedNames;
  KeptRecords kept;
  Journal journal;  // the records of the files on their way (RecordJournalPath)
  // The records of the pass, written to the index together at the end of the group of checks
  // (EndCheckGroup): the journal stands for them until then.
  std::vector<std::string> records;
  // The copies into HOLD_DIR whose sources go once the group sync has made the copies durable.
  std::vector<CopiedSource> copiedSources;
  bool journalSynced = false;  // a group sync made the journal durable
};

// ---------------------------------------------------------------------------------------------
// The duplicate index.


// Purges the index by age into BACKUP.IDX at the start of the duplicate check.
void PrepareIndex(DupRun& run);

// The purge age of a command line: the number after "DUP" (5 when none), 0 for "DUP0"/"DUP 0".
long long ReadPurgeAge(const CommandLine& command);

// The record's date field (columns 62-69) with its century: "02-12-94" gives "02-12-1994",
// "03-01-05" gives "03-01-2005"; years 90 to 99 belong to the 1900s.
std::string WidenedRecordDate(std::string_view record);

// True when a record stays in the index: a purge age of 0, or a day after `limit`.
bool KeepsRecord(std::string_view record, long long purgeAge, long long limit);


// The index record of a listing line: listing line, kind ("  New  ", "  Chg  ", "  Saf  "), the
// run's padded day name, two blanks, the date mm-dd-yy, two blanks, the time hh:mm:ss.
std::string IndexRecord(std::string_view listingLine, std::string_view kind);

// Appends the record of a listing line to the index (created when missing).
void AppendIndexRecord(std::string_view listingLine, std::string_view kind);

// Appends one record line to `index` (created when missing).
void AppendRecordLine(const std::string& index, std::string_view record);

// Adds a record of the pass, for the index at the end of the group of checks (EndCheckGroup).
void AddRunRecord(DupRun& run, std::string_view record);

// Appends `records` to the index, opened once for them; nothing when there are none.
void AppendRecords(const std::vector<std::string>& records);

// INDEX_DIR "SKAVDUP.JNL", the journal of the records on their way: each file's record is
// written to it before the file is moved or copied (`route` MOVE, COPY or KEEP), so that a run
// killed before the record leaves it to the next one. The journal goes once the index holds
// the pass's records (EndRecordNotes: at the pass's end, or after the merge when a sync of the
// pass made it durable); the next DUP run, before it puts kept records back,
// writes each journaled record whose file arrived and that the index does not hold yet, and
// those of a "SKAVDUP.NOT" that an older version left (CompleteNotedRecord).
std::string RecordJournalPath();
void NoteRecordAhead(Journal& journal, const std::string& record, const std::string& source,
                     const std::string& destination, std::string_view route);
void EndRecordNotes(Journal& journal);
void CompleteNotedRecord();

// Copies the records of the index `indexPath` younger than `limit` (all of them with a purge age
// of 0) into `backupPath`, in their order. Returns true, writing nothing, when every record is
// kept and the index already holds exactly their lines (each ended by CR LF, nothing after a
// Ctrl-Z): then the index file itself can become the backup.
// With `lookUps`, each kept record is also seen for the lookups begun there (SeeKeptRecord), so
// that the records are read once for both.
bool PurgeIndex(const std::string& indexPath, const std::string& backupPath, long long purgeAge,
                long long limit, KeptRecords* lookUps = nullptr);

// Adds one record at the end of the records held in memory.
void AddKeptRecord(KeptRecords& kept, std::string_view record);
std::string_view KeptRecord(const KeptRecords& kept, size_t k);

// Writes the records held in memory, in their order, to `file` open for writing.
void WriteKeptRecords(const KeptRecords& kept, platform::TextFile& file);

// The same prepared while another pass reads the records anyway (the purge): StartLookUps for
// `names`, then SeeKeptRecord for each kept record from the top.
void StartLookUps(KeptRecords& kept, const std::vector<std::string>& names);
void SeeKeptRecord(KeptRecords& kept, std::string_view record);

// Finds, in one pass over the kept records (one read of their file), the first record of each of
// `names` and holds it in memory, so that their lookups need no further pass; and the place of
// each of `records` among them (KeptRecords::recordPlace). No pass at all when the purge
// prepared every one of `names` already and no record is asked for.
void PrepareLookUps(KeptRecords& kept, const std::vector<std::string>& names,
                    const std::vector<std::string>& records = {});

// The most recent kept record whose name field is `name`; false when none has it.
bool FindFirstRecord(KeptRecords& kept, std::string_view name, std::string_view& record);

// Whether two listing lines or records agree in size, date and time (columns 13-43).
bool SameListing(std::string_view a, std::string_view b);

// Every kept record, from the top.
void VisitKeptRecords(const KeptRecords& kept,
                      const std::function<void(std::string_view)>& visit);

// The most recent kept record whose name field is `name` decides: Duplicate when its first 43
// characters are the listing line, Changed otherwise; NotFound when no record has that name.
// A name not prepared costs a pass over the kept records.
LookUpResult LookUpFile(KeptRecords& kept, std::string_view listingLine, std::string_view name);

// Shows "Processing " and the index, and puts the kept records back after this run's records.
void MergeKeptRecords(const DupRun& run);

// INDEX_DIR + "BACKUP.IDX", where the kept records stay until the next DUP run.
std::string BackupIndexPath();

// BACKUP.OWN in INDEX_DIR: the index whose kept records are away from it, and the phase.
//   "PURGED"      BACKUP.IDX is complete; the index may still be there, whole.
//   "CHECKING"    the index is gone or holds only records of the run since; or, where the
//                 index itself becomes BACKUP.IDX, it is still there whole and BACKUP.IDX is not.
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

// The file is HostNameFilePath (services/own_files.h); its lines are HostNameEntry's (above).
void AppendHostNameEntry(const std::string& index, std::string_view record,
                         std::string_view hostName);
// Drops the entries whose records the purge drops (KeepsRecord), lines that are no entry and a
// line right after the same line (a killed run's, written again by the next run): the file is
// written anew under a scratch name and put in place in one step, when anything goes.
void PurgeHostNames(const std::string& index, long long purgeAge, long long limit);


// Prepares the lookups of the listed files (PrepareLookUps), with the host names of the records
// they may be.
void PrepareIdentities(DupRun& run, const std::vector<std::string>& lines);

// The outcome of a listed file. A file known by an alias is the file of the most recent record
// whose host name is its own (it takes that record's alias when it can); else, when its alias
// is another file's, a new file under an alias of its own that no record of the window holds;
// a record of its alias without a host name, or no alias free, cannot be told apart: Changed.
LookUpResult LookUpIdentity(DupRun& run, InboundFile& file);

// Writes the host-name entry of a record of `file` (when it has a host name) before the record.
void NoteRecordIdentity(DupRun& run, const InboundFile& file, std::string_view record);

// ---------------------------------------------------------------------------------------------
// The check pass.

// Gives every inbound file its outcome: duplicate, changed, new, or stopped overwrite.
void RunDupPass(DupRun& run);

// "*.*", or the -f value; "TIC" is refused with a warning.
std::string ChooseFileSpec();

// No hold or toss directory to move files to, or the inbound directory is one of them.
bool MovesAreDisabled();

// One listing line of the inbound directory: looked up, acted on, counted and recorded.
void CheckFile(DupRun& run, const std::string& listingLine);

// The end of a group of checked files (the pass's end): the sources of its copies into HOLD_DIR
// deleted once everything is synced (a source that cannot be deleted takes its copy back and
// loses its record, as it would have at once), then the group's records written to the index.
void EndCheckGroup(DupRun& run);

// True when a TIC file of the inbound (run.ticNames, still there or passed on to HOLD_DIR in
// this pass) or one waiting in HOLD_DIR announces the inbound file `name` as a release: it names
// the file, its Size and Crc lines fit it, and a Replaces mask matches its name. Says so in the system log; Replaces values
// that are no DOS file mask are ignored with a line each.
bool AnnouncedRelease(DupRun& run, const std::string& name);

// The file operations of the pass. Each leaves the file where it was when it fails. The newer
// ones return their failure, which the caller reports (ReportPassFailure) before it goes on;
// the copies still return true when done, else false after showing and logging the failure.
// A pass failure shows "* " + `what` + ": " + reason, the log adding what was tried.
void ReportPassFailure(std::string_view name, std::string_view what, std::string_view reason,
                       std::string_view detail);
// The line of a failure returned by a step: its error text, and in the log its operation and
// its path with the host path.
void ReportPassFailure(std::string_view name, std::string_view what,
                       const platform::Failure& failed);
//
// An inbound file goes into another directory as DestinationOf addresses it there: by its host
// name when the inbound directory knows it by an alias; the lines name it by its DOS name.
Destination InboundFileIn(const std::string& directory, const InboundFile& file);
// SATELITE_IN + the file renamed into `directory` (never over a file there).
std::optional<platform::Failure> RenameForPass(const InboundFile& file,
                                               const std::string& directory);
std::optional<platform::Failure> DeleteForPass(const std::string& path);
// A copy of SATELITE_IN + the file into `directory` (never over a file there), done when it has
// arrived with the source's size, and the source deleted unless `keep` (CopyIntoPlace); a
// failure names its cause. A read-only source is refused before anything is copied
// (SourceKeptForCopy), so that no copy is made and no older copy touched for it. `made`, when
// given, receives the copy, for a caller that keeps the source and deletes it later.
bool CopyAndDeleteForPass(const InboundFile& file, std::string_view what,
                          const std::string& directory, bool keep, CopyOutcome* made = nullptr);
// Deletes the source of the copy `made` (kept by CopyAndDeleteForPass); when it cannot, the copy
// is taken back, so that the file is in one place.
bool DeleteCopiedSource(const InboundFile& file, const CopyOutcome& made);
// The refusal that deleting the source after its copy would meet (a read-only file).
std::optional<platform::Failure> SourceKeptForCopy(const InboundFile& file);
// Deletes an older file of that name in SAFE_DIR, as a diversion replaces it; a file that only
// shares the DOS name stays.
std::optional<platform::Failure> ClearSafeCopy(const InboundFile& file);
// False (shown and logged) when there is no SAFE_DIR, or it is the inbound directory itself.
bool HasSafeDirectory(const InboundFile& file, std::string_view what);

// ---------------------------------------------------------------------------------------------
// The summary.

// Shows and logs the counts, merges the kept index records back, warns when nothing moved.
void ShowDupSummary(DupRun& run);

// A count line: the number as an item, the label from column 15. The log's line begins with a
// blank and its label with another.
std::string ScreenCountLine(long long count, std::string_view label);
std::string LogCountLine(long long count, std::string_view label);

}  // namespace skav
