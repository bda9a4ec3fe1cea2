// SPDX-License-Identifier: GPL-2.0-or-later
// The MOV pass's own steps, which its files share with one another and with their tests; the
// rest of the program knows only mov.h.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"
#include "config/config.h"
#include "services/arrival.h"
#include "services/own_files.h"
#include "services/run_context.h"
#include "services/placement.h"

namespace skav {

// The sources of copies to another drive, deleted together once the copies are on the disk.
//
// A copy across drives and the delete of its source are two steps on two file systems; a power
// cut can keep the delete and lose the copy's bytes when the delete comes first to the disk.
// So the copies of a pass are made first, each named in INDEX_DIR "SKAVMOV.NOT" before it is
// made, then one sync of each drive the pass changed makes them durable, and only then do
// the sources go. A run killed in between leaves the note: the next MOV run deletes each
// source whose noted copy is still whole where it went.
struct SourceDeletes {
  struct Pending {
    std::string origination;  // where the source is, for the line of a failure
    std::string name;         // its DOS name
    CopyOutcome made;         // the copy, taken back when its source cannot go
  };
  std::vector<Pending> pending;
  platform::TextFile note;  // open while copies wait for their sources' deletes
  bool noteRefused = false; // the note could not be made: each source goes after its copy
};

// What one MOV pass knows and keeps: made by RunMovPass and handed down to its steps.
struct MovRun {
  long long countLimit = 500;           // most files to handle (in TIC mode: TIC files)
  std::string countText;                // " 25", or " all" for 500
  std::string fileSpec = "0000FFFF.*";  // what the listing asks for
  bool ticMode = false;                 // the -F value was exactly "TIC"
  bool keepSource = false;              // -K: copy instead of renaming, and keep every source
  bool posting = false;                 // -P: announce the TIC pairs in STIC.MSG
  long processed = 0;                   // TransferFile gave 1 to 4 (in TIC mode: TIC files)
  bool headerWritten = false;           // the posting message was begun in this run
  long posted = 0;                      // entries appended to the posting message in this run
  bool postingStopped = false;          // the posting message could not be written: the TIC
                                        // pairs not yet announced stay where they are
  std::vector<OwnFile> ownFiles;        // the program's own files, found once the listing is made
  std::vector<std::string> listedLines; // the listing's lines, upper-cased, in its order
  bool arrivalsRead = false;            // the index records of their names have been looked for
  std::unordered_map<std::string, std::string> arrivalRecords;  // name: its latest index record
  platform::TextFile movLog;            // MovLogPath, open while the pass runs its file loop
  SourceDeletes deletes;
  // INDEX_DIR "SKAVTIC.NOT", open while the pass moves TIC pairs: one record appended for each
  // pair before it is announced and moved (see tic_pairs.cpp).
  platform::TextFile pairJournal;
  // INDEX_DIR "STIC.MSG", open for appending from the pass's first entry to the loop's end.
  platform::TextFile postingMessage;
};

// INDEX_DIR + "SKAVMOV.NOT".
std::string CopiesNotePath();

// Notes a copy about to be made from `source` to `copyPath`, whose source is to go later; false
// when the note cannot take it (then the caller deletes the source right after its copy, as it
// would without a note).
bool NoteCopyAhead(SourceDeletes& deletes, const std::string& source, const std::string& copyPath);

// A whole copy, noted ahead, whose source goes with the pass's deferred deletes.
void DeferSourceDelete(SourceDeletes& deletes, const std::string& origination,
                       const std::string& name, const CopyOutcome& made);

// Syncs the copies, then deletes their sources. A source that cannot go now takes its copy back
// and is shown and logged as a failed copy; the number of those is returned, for the count.
long DeleteDeferredSources(SourceDeletes& deletes);

// At the start of a MOV run: the sources that a killed run copied and did not delete go, once
// their copies, still whole, are synced.
void CompleteNotedCopies();

// ---------------------------------------------------------------------------------------------
// The MOV pass.

// The number after "MOV" on the command line, read the tolerant way; 0 (or none) gives 500.
long long CountLimit(const CommandLine& command);

// The limit as shown: a blank and the number, " all" for 500.
std::string CountText(long long countLimit);

// The file specification and TIC mode from -F ("TIC" gives "*.TIC" and TIC mode).
void ChooseFileSpecification(MovRun& run);

// What the command line asks of the pass: the count limit, -K, -P and the file specification.
void TakeSwitches(MovRun& run);

// Steps of the pass: the loop over the listing, with the MOV log open (every line upper-cased,
// its name handed on while fewer than the limit are processed), and the summary lines.
void MoveListedFiles(MovRun& run, const std::vector<std::string>& listing);
void ShowMovSummary(MovRun& run, size_t listed);

// The MOV log text of a TIC file's data file: the name over the start of 15 blanks and
// "Match File for ", then the TIC file's name.
std::string MatchFileText(std::string_view dataFile, std::string_view ticFile);

// ---------------------------------------------------------------------------------------------
// File operations.

enum class TransferResult {
  Moved = 1,            // renamed into the destination
  Copied = 2,           // copied into the destination; the source deleted unless kept
  SafeMoved = 3,        // the destination held the name: renamed into SAFE_DIR
  SafeCopied = 4,       // as 3, but copied into SAFE_DIR; the source deleted unless kept
  SameDirectory = 5,    // origination and destination are the same text; nothing done
  NoSafeDirectory = 6,  // the destination held the name and SAFE_DIR is empty; nothing done
  SafeIsOrigin = 7,     // the destination held the name and SAFE_DIR is the origination
  Failed = 8,           // a rename, copy, delete or the clearing of SAFE_DIR failed; the file
                        // stays in the origination
};

// Results 1 to 4: the file went somewhere, and the MOV pass counts it.
bool FileWasPlaced(TransferResult result);

// Carries `name` from `origination` into `destination` (both ending in a backslash): renamed on
// one drive, copied across drives or with -K (`run.keepSource`, which keeps the source), never
// over a file of the same name (that diverts it to SAFE_DIR and raises the alarm). `logText`
// ends its MOV log line, written to `run.movLog` when it is open. `aliasedHostName` as
// DestinationOf takes it. `arrivalName`, when given, is the host name the file gets in the
// destination (a mailer's rename going on under its TIC file's name). `deferred`, when given,
// takes the source of a copy, to be deleted once the pass's copies are synced.
TransferResult TransferFile(MovRun& run, std::string_view origination,
                            std::string_view destination, std::string_view name,
                            std::string_view logText,
                            const std::string* aliasedHostName = nullptr,
                            const std::string* arrivalName = nullptr,
                            SourceDeletes* deferred = nullptr);

// ---------------------------------------------------------------------------------------------
// TIC files and the posting message.

constexpr size_t kDescriptionLines = 10;
constexpr size_t kDescriptionWidth = 65;

// What ReadTicFile found in one TIC file.
struct TicInfo {
  std::string dataFile;  // the name HOLD_DIR lists it under, upper case; empty: not usable
  std::string area;      // upper case
  std::array<std::string, kDescriptionLines> description;  // prefixed lines; unused ones empty
  std::string waitsFor;     // the data file as the TIC file names it (its host name)
  bool dataMissing = false; // no file of that name is in HOLD_DIR (and no renamed one fits)
  std::string arrivalName;  // the data file is a mailer's rename: the name it arrives under
  std::string stayReason;   // why the TIC file cannot go on yet (its Op=Skip line says it)
};

using DescriptionText = std::array<std::string, kDescriptionLines>;

// Reads HOLD_DIR + `ticName`. The data file is named by LFILE or FULLNAME when the TIC file has
// one, else by FILE. It is left empty when the TIC file cannot be read, names no data file, names
// one with a path (logged), names one that has not arrived in HOLD_DIR, or one whose size or
// CRC-32 differs from the SIZE and CRC lines (logged: it may still be arriving). LDESC lines,
// when there are any, are the description instead of DESC.
TicInfo ReadTicFile(std::string_view ticName);

// True when a data file name names a file of HOLD_DIR itself: no drive, no path, no "..", no
// wildcard, control or redirection character, not hidden, at most 255 characters. Long host
// names are plain names too.
bool IsPlainFileName(std::string_view name);

// Breaks a DESC text into description lines: at most ten lines of at most 65 characters, each
// broken at its last blank at or before column 66 (cut hard at 65 when there is none), the
// first prefixed by "Desc: " and the others by six blanks; text beyond ten lines is dropped.
DescriptionText BreakDescription(std::string_view text);

// The same for LDESC texts: each starts a new line and is broken as a DESC text is, and all of
// them together fill at most ten lines.
DescriptionText BreakDescriptions(const std::vector<std::string>& texts);

// INDEX_DIR + "STIC.MSG" created anew with the BBS name, the date line and a rule of hyphens.
void BeginPostingMessage();

// Appends the entry of one TIC file: the "File:" line with the area, the description, a dotted
// rule. Control characters from the network are written as "?".
void AppendPostingEntry(const TicInfo& tic);

// Appends the total line for `entries` and a line holding one blank.
void EndPostingMessage(long entries);

// The same steps, line by line: the path, the lines of each part, and a writer that returns its
// failed step (code kOk when written) instead of ending the run.
std::string PostingMessagePath();
std::vector<std::string> PostingHeaderLines();
std::vector<std::string> PostingEntryLines(const TicInfo& tic);
std::vector<std::string> PostingTotalLines(long entries);
std::optional<platform::Failure> WritePostingLines(bool anew,
                                                   const std::vector<std::string>& lines);

// The entries of a posting message's lines (its dotted rules after the header), and whether it
// ends with its total line and the line holding one blank.
long PostingEntries(const std::vector<std::string>& message);
bool PostingFinished(const std::vector<std::string>& message);

// ---------------------------------------------------------------------------------------------
// TIC pairs and their announcements across a killed run.
//
// INDEX_DIR "SKAVMSG.NOT" (one line, the posting message's path) says that the posting message
// is unfinished: written once it is begun, removed after its total line. A later run with -P goes
// on with it instead of beginning a new one, and its total counts every entry.
//
// INDEX_DIR "SKAVTIC.NOT" is the pass's journal of its pairs: one record for each pair on its
// way, appended before its announcement and its first move: the origination and destination
// directories, the TIC file, the data file, whether the destination held each name ("FREE" or
// "TAKEN", two words), the identities of both files, then the posting entry (none without -P).
// The loop removes the journal at its end. The next TIC run finishes the pair of the last whole
// record that a killed run left: the rest of its entry, then each file still in the origination
// carried on (a copy that arrived only loses its source).

// At the start of a TIC run: goes on with an unfinished posting message (with -P), and finishes
// the noted pair of a killed run.
void ResumeTicWork(MovRun& run);

// ---------------------------------------------------------------------------------------------
// TIC files that wait.

// The screen line and the system log line of a TIC file that stays in HOLD_DIR: its name, why
// (naming its data file), and since when it waits, from its index record or else the time in
// its listing line. Past TIC_WAIT hours, one line in S-ALARM.MSG, once for each TIC file.
void SayPairWaits(MovRun& run, const std::string& ticName, const std::string& listingLine,
                  const std::string& reason);

// "NAME was diverted to C:\SAFE\ as changed on 02-07-94" when SAFE_DIR holds the data file and
// the index (or S-ALARM.MSG) says when it went there; empty otherwise.
std::string DivertedText(const std::string& waitsFor);

// With -P, once the pairs are done: the total line of a message begun or gone on with in this
// run, then its note goes.
void FinishPostingMessage(MovRun& run);


// Moves one TIC pair: noted in the pass's journal, announced with -P, then the TIC file and, when
// it went, the data file. Nothing moves once the posting message cannot be written. A pair moves
// only whole: when the destination (TOSS_DIR) already holds the TIC file's name or the data
// file's (under the name it arrives as), nothing is done and that name is returned, for the pair
// to wait until the tosser has taken the older file; empty otherwise.
// `ticSeen` and `dataSeen` are the looks just taken at both files (their identities and aliases).
std::string MoveNotedPair(MovRun& run, const std::string& ticName, const TicInfo& tic,
                          const std::string& listingLine, const ArrivalCheck& ticSeen,
                          const ArrivalCheck& dataSeen);

// At the end of the loop: the journal of the pairs goes, unless a pair's announcement was cut
// short (the next run finishes it).
void EndPairNotes(MovRun& run);

// The line of a file that stays in the origination, shown and logged (Op=Fail).
void ShowFileStays(std::string_view origination, std::string_view name, const std::string& why);

}  // namespace skav
