// SPDX-License-Identifier: GPL-2.0-or-later
// TIC pairs across a killed run: each pair is noted before it is announced and moved, so that
// the next TIC run finishes it, and the posting message is noted as unfinished while it is
// written, so that a later run goes on with it. Every pair is announced before it moves; once
// the posting message cannot be written, the pairs not yet announced stay in HOLD_DIR.
#include "config/config.h"
#include "mov/mov_internal.h"
#include "services/arrival.h"
#include "services/file_idioms.h"
#include "services/notes.h"
#include "services/own_files.h"
#include "services/placement.h"
#include "services/system_log.h"
#include "services/text.h"

namespace skav {

namespace {

using platform::Must;

constexpr size_t kPairNoteLines = 5;

// The journal's first line, and the lines around each record: a record cut short by a kill or a
// full disk has no end line and is never followed. No line of a record can be one of them.
constexpr std::string_view kJournalHead = "SKAV TIC PAIRS";
constexpr std::string_view kRecordBegin = "BEGIN PAIR";
constexpr std::string_view kRecordEnd = "END PAIR";

std::string PairNotePath() { return Settings().INDEX_DIR + kPairNoteName; }
std::string MessageNotePath() { return Settings().INDEX_DIR + kMessageNoteName; }


// Shown and logged once; the pairs not yet announced stay where they are.
void StopPosting(MovRun& run, const platform::Failure& failure) {
  run.postingStopped = true;
  std::string text =
      "Posting stopped: " + platform::FailureText(failure) + "; TIC files stay in " +
      Settings().HOLD_DIR;
  platform::Beep();
  platform::SetColour(platform::kYellow);
  platform::PrintLine(text);
  platform::SetColour(platform::kGrey);
  WriteOpLine("Stop", text);
}

void PairStays(const std::string& ticName, const platform::Failure& failure) {
  std::string text =
      ticName + " stays in " + Settings().HOLD_DIR + ": " + platform::FailureText(failure);
  platform::SetColour(platform::kYellow);
  platform::PrintLine(text);
  platform::SetColour(platform::kGrey);
  WriteOpLine("Skip", text);
}

std::vector<std::string> MessageLines() {
  if (!platform::GetFileInfo(PostingMessagePath()).exists) return {};
  return ReadTextLines(PostingMessagePath());
}

// The message the note was written for: the same file, grown from its header on. A note of an
// older version names no identity and is taken at its word (it only ever appends).
bool IsNotedMessage(const std::vector<std::string>& note) {
  if (note.size() < 2) return true;
  FileIdentity noted = ReadIdentityLine(note[1]);
  platform::FileInfo message = platform::GetFileInfo(PostingMessagePath());
  return noted.known && message.kind == platform::FileKind::Regular &&
         message.device == noted.device && message.inode == noted.inode &&
         message.size >= noted.size;
}

// True when a run left the posting message unfinished: its note is there and names it, and the
// message is there without its total line. A note that is stale goes.
bool MessageUnfinished() {
  const std::string path = MessageNotePath();
  Note note = ReadNote(path);
  if (note.state != Note::State::Read) return false;
  if (note.lines.empty() || note.lines[0] != PostingMessagePath()) {
    ReportIgnoredNote(path, "it does not name " + PostingMessagePath());
    return false;
  }
  std::vector<std::string> message = MessageLines();
  if (message.empty() || PostingFinished(message)) {
    DeleteNote(path);
    return false;
  }
  if (IsNotedMessage(note.lines)) return true;
  ReportIgnoredNote(path, PostingMessagePath() + " is not the file it names");
  return false;
}

// A new message's header, noted before it takes the place of the old message: the note names the
// very file that becomes the message. It takes the place as a commit, so that a power cut leaves
// the old message or the whole header with its note, never an empty message.
std::optional<platform::Failure> BeginNotedMessage() {
  const std::string message = PostingMessagePath();
  std::string scratch;
  std::optional<platform::Failure> failed =
      WriteScratchLines(message, PostingHeaderLines(), scratch);
  if (failed) return failed;
  FileIdentity header = IdentityOf(platform::GetFileInfo(scratch));
  failed = WriteNote(MessageNotePath(), {message, IdentityLine(header)});
  if (!failed) {
    if (platform::FileErrorCode code = platform::CodeOf(platform::CommitFile(scratch, message)))
      failed = platform::Failure{code, "renaming", message};
  }
  if (failed) platform::DeleteFile(scratch);
  return failed;
}

// Begins the posting message, or goes on with the unfinished one; false once it cannot be written.
bool StartPosting(MovRun& run) {
  run.headerWritten = true;
  if (MessageUnfinished()) return true;
  std::optional<platform::Failure> failed = BeginNotedMessage();
  if (!failed) return true;
  StopPosting(run, *failed);
  return false;
}

// A run stopped by a full disk can leave the message's last line cut short: it goes before
// anything is appended, so that the next line starts a line of its own and the entry it belonged
// to is written whole again. The failure once the message cannot be mended.
std::optional<platform::Failure> MendMessageEnd() {
  const std::string path = PostingMessagePath();
  platform::LineStream in;
  if (platform::OpenLineStream(in, path)) return std::nullopt;
  platform::StreamLine line;
  uint64_t lastStart = 0;
  bool ended = true;
  while (platform::NextLine(in, line)) {
    lastStart = line.start;
    ended = line.next > line.end;
  }
  platform::FileErrorCode code = in.file.error;
  platform::Close(in.file);
  if (code != platform::kOk) return platform::Failure{code, "reading", path};
  if (ended) return std::nullopt;
  std::optional<platform::Failure> cut = platform::CutFile(path, lastStart);
  if (cut) return platform::Failure{cut->code, "mending", path};
  WriteOpLine("Mend", "the last line of " + path + ", cut short, removed");
  return std::nullopt;
}

// Appends what of `entry` the message does not end with yet; the failure once it cannot be
// written.
std::optional<platform::Failure> AppendMissingEntryLines(const std::vector<std::string>& entry) {
  if (std::optional<platform::Failure> failed = MendMessageEnd()) return failed;
  size_t there = LinesAlreadyAtEnd(MessageLines(), entry);
  if (there == entry.size()) return std::nullopt;
  return WritePostingLines(
      false, std::vector<std::string>(entry.begin() + static_cast<long>(there), entry.end()));
}

struct PairNote {
  std::string origination;
  std::string destination;
  std::string ticName;
  std::string dataName;
  std::string arrivalName;  // a mailer's rename: the data file's name in the destination
  bool ticWasFree = true;
  bool dataWasFree = true;
  FileIdentity ticIdentity;  // unknown in a note of an older version
  FileIdentity dataIdentity;
  std::vector<std::string> entry;
};

// The data file's line of a note: its name, then ">" and the name it arrives under when that
// differs (">" is in no plain file name).
std::string DataLine(const PairNote& pair) {
  return pair.arrivalName.empty() ? pair.dataName : pair.dataName + ">" + pair.arrivalName;
}

void ReadDataLine(const std::string& line, PairNote& pair) {
  size_t arrow = line.find('>');
  pair.dataName = line.substr(0, arrow);
  if (arrow != std::string::npos) pair.arrivalName = line.substr(arrow + 1);
}

std::vector<std::string> NoteLines(const PairNote& pair) {
  std::vector<std::string> lines = {
      pair.origination, pair.destination, pair.ticName, DataLine(pair),
      std::string(pair.ticWasFree ? "FREE" : "TAKEN") + (pair.dataWasFree ? " FREE" : " TAKEN"),
      IdentityLine(pair.ticIdentity), IdentityLine(pair.dataIdentity)};
  lines.insert(lines.end(), pair.entry.begin(), pair.entry.end());
  return lines;
}

// The pair of a note, or why it is not followed.
std::string ReadPairNote(const std::vector<std::string>& lines, PairNote& pair) {
  if (lines.size() < kPairNoteLines) return "it is incomplete";
  pair.origination = lines[0];
  pair.destination = lines[1];
  pair.ticName = lines[2];
  ReadDataLine(lines[3], pair);
  const std::string& free = lines[4];
  if (free != "FREE FREE" && free != "FREE TAKEN" && free != "TAKEN FREE" && free != "TAKEN TAKEN")
    return "its destination states are unknown";
  pair.ticWasFree = free.starts_with("FREE");
  pair.dataWasFree = free.ends_with(" FREE");
  size_t entryAt = kPairNoteLines;
  // An older version's note has no identities: its entry follows at once.
  if (lines.size() > kPairNoteLines && lines[kPairNoteLines].starts_with("ID ")) {
    if (lines.size() < kPairNoteLines + 2) return "it is incomplete";
    pair.ticIdentity = ReadIdentityLine(lines[kPairNoteLines]);
    pair.dataIdentity = ReadIdentityLine(lines[kPairNoteLines + 1]);
    if (!pair.ticIdentity.known || !pair.dataIdentity.known)
      return "its file identities are unreadable";
    entryAt += 2;
  }
  pair.entry.assign(lines.begin() + static_cast<long>(entryAt), lines.end());
  for (const std::string& name : {pair.ticName, pair.dataName})
    if (!IsPlainFileName(name)) return "\"" + name + "\" is no plain file name";
  if (!pair.arrivalName.empty() && !IsPlainFileName(pair.arrivalName))
    return "\"" + pair.arrivalName + "\" is no plain file name";
  for (const std::string& directory : {pair.origination, pair.destination})
    for (const std::string& name : {pair.ticName, pair.dataName})
      if (!InDirectories(directory + name, NoteDirectories(Places())))
        return directory + name + " is outside HOLD_DIR, TOSS_DIR, SAFE_DIR and INDEX_DIR";
  if (SameDirectory(pair.origination, pair.destination))
    return "its origination and destination are one directory";
  return {};
}

// A whole copy of the noted source in a destination that did not hold the name: its time and
// size (a copy keeps both) and its bytes; a note of an older version has only the bytes.
bool CopyArrived(const FileIdentity& noted, const std::string& source, const std::string& copy) {
  platform::FileInfo there = platform::GetFileInfo(copy);
  if (there.kind != platform::FileKind::Regular) return false;
  if (noted.known && !LooksLikeCopy(noted, there)) return false;
  return SameBytes(source, copy);
}

// One file of a noted pair carried on: still in the origination, it is transferred, unless its
// copy arrived in a destination that did not hold the name (then only the source goes). True
// when it is no longer in the origination (or -K keeps it).
bool CarryOn(MovRun& run, const PairNote& pair, const std::string& name, const FileIdentity& noted,
             bool wasFree, std::string_view logText, const std::string* arrivalName = nullptr) {
  const std::string source = pair.origination + name;
  if (!platform::GetFileInfo(source).exists) return true;
  std::string copy = arrivalName ? pair.destination + *arrivalName
                                 : DestinationOf(pair.destination, source, name).path;
  // A name the destination held sent the file to SAFE_DIR instead, where its copy may be whole.
  const std::string& safe = Settings().SAFE_DIR;
  bool copied = wasFree ? CopyArrived(noted, source, copy)
                        : !safe.empty() &&
                              CopyArrived(noted, source, DestinationOf(safe, source, name).path);
  if (copied) {
    if (run.keepSource) return true;
    platform::FileErrorCode code = platform::CodeOf(platform::DeleteFile(source));
    if (code == platform::kOk) return true;
    PairStays(name, {code, "deleting", source});
    return false;
  }
  return FileWasPlaced(
      TransferFile(run, pair.origination, pair.destination, name, logText, nullptr, arrivalName));
}

const std::string* ArrivalOf(const std::string& arrivalName) {
  return arrivalName.empty() ? nullptr : &arrivalName;
}

// The path of a file of the pair still in the origination that is not the file noted; empty
// when there is none (or the note, of an older version, names no identities).
std::string StrangerInPair(const PairNote& pair) {
  for (const auto& [name, noted] : {std::pair{pair.ticName, pair.ticIdentity},
                                    std::pair{pair.dataName, pair.dataIdentity}}) {
    std::string source = pair.origination + name;
    platform::FileInfo info = platform::GetFileInfo(source);
    if (info.exists && noted.known && !IsSameFile(noted, info)) return source;
  }
  return {};
}

// Nothing of that name in the destination, where a file goes by its host name behind an alias.
// `alias`, when given, is the source's host name behind its alias as the look at it just found it.
bool NameFree(const std::string& destination, const std::string& origination,
              const std::string& name, const std::string& arrivalName = {},
              const std::string* alias = nullptr) {
  if (!arrivalName.empty()) return !platform::GetFileInfo(destination + arrivalName).exists;
  return !platform::GetFileInfo(DestinationOf(destination, origination + name, name, alias).path)
              .exists;
}

// The lines of the pair a note names: in a journal its last whole record (none when no record is
// whole: no pair of it had begun to move), else the note of an older version as a whole.
bool NotedPairLines(std::vector<std::string>& lines) {
  if (lines.empty() || lines[0] != kJournalHead) return true;
  std::vector<std::string> last;
  bool whole = false;
  for (size_t at = 1; at < lines.size(); ++at) {
    if (lines[at] != kRecordBegin) continue;
    size_t end = at + 1;
    while (end < lines.size() && lines[end] != kRecordEnd && lines[end] != kRecordBegin) ++end;
    if (end == lines.size() || lines[end] != kRecordEnd) continue;
    last.assign(lines.begin() + static_cast<long>(at) + 1, lines.begin() + static_cast<long>(end));
    whole = true;
    at = end;
  }
  lines = std::move(last);
  return whole;
}

void CompleteNotedPair(MovRun& run) {
  const std::string path = PairNotePath();
  Note note = ReadNote(path);
  if (note.state != Note::State::Read) return;
  if (!NotedPairLines(note.lines)) return DeleteNote(path);
  PairNote pair;
  if (std::string fault = ReadPairNote(note.lines, pair); !fault.empty()) {
    ReportIgnoredNote(path, fault);
    return;
  }
  // A file of that name that is not the noted one leaves the whole pair alone.
  if (std::string stranger = StrangerInPair(pair); !stranger.empty()) {
    ReportIgnoredNote(path, stranger + " is not the file it names");
    return;
  }
  std::string line =
      "Finishing the TIC pair " + pair.ticName + " and " + pair.dataName + " of an interrupted run";
  platform::PrintLine(line);
  WriteSystemLog(" " + line);
  // Announced before it moves: a message that cannot take the rest of its entry keeps the pair.
  if (!pair.entry.empty() && MessageUnfinished()) {
    if (std::optional<platform::Failure> failed = AppendMissingEntryLines(pair.entry))
      return StopPosting(run, *failed);
  }
  Must(platform::OpenForAppending(run.movLog, Settings().MovLogPath));
  if (CarryOn(run, pair, pair.ticName, pair.ticIdentity, pair.ticWasFree, pair.ticName))
    CarryOn(run, pair, pair.dataName, pair.dataIdentity, pair.dataWasFree,
            MatchFileText(pair.dataName, pair.ticName), ArrivalOf(pair.arrivalName));
  Must(platform::Close(run.movLog));
  DeleteNote(path);
}

// Writes one record, in the file before the pair's next step.
std::optional<platform::Failure> WriteRecord(platform::TextFile& journal,
                                             const std::vector<std::string>& lines) {
  std::optional<platform::Failure> failed = platform::WriteLine(journal, kRecordBegin);
  for (const std::string& line : lines)
    if (!failed) failed = platform::WriteLine(journal, line);
  if (!failed) failed = platform::WriteLine(journal, kRecordEnd);
  if (!failed) failed = platform::FlushFile(journal);
  return failed;
}

// The journal is made under a scratch name, writable by its owner alone, with its first line and
// the first pair's record, and put in the place of whatever note was there (a finished pair's,
// or one not followed): it never stands there without a pair.
std::optional<platform::Failure> BeginPairJournal(platform::TextFile& journal,
                                                  const std::vector<std::string>& lines) {
  using platform::Failure;
  const std::string path = PairNotePath();
  platform::FileErrorCode code = platform::CodeOf(platform::DeleteFile(path));
  if (code != platform::kOk && code != platform::kFileNotFound)
    return Failure{code, "deleting", path};
  std::string scratch;
  code = platform::CodeOf(platform::OpenScratchFile(journal, path, scratch));
  if (code != platform::kOk) return Failure{code, "creating a scratch file for", path};
  std::optional<Failure> failed;
  if ((code = platform::CodeOf(platform::RefuseOthersWrite(journal))) != platform::kOk)
    failed = Failure{code, "creating a scratch file for", path};
  else if ((code = platform::CodeOf(platform::WriteLine(journal, kJournalHead))) !=
               platform::kOk ||
           (code = platform::CodeOf(WriteRecord(journal, lines))) != platform::kOk)
    failed = Failure{code, "writing", path};
  else if ((code = platform::CodeOf(platform::RenameFile(scratch, path))) != platform::kOk)
    failed = Failure{code, "renaming", path};
  if (!failed) return {};
  platform::Close(journal);
  platform::DeleteFile(scratch);
  return failed;
}

// Appends the record of one pair. A journal that cannot take it goes: its records are of pairs
// that are done, and the next pair begins a new one.
std::optional<platform::Failure> JournalPair(platform::TextFile& journal,
                                             const std::vector<std::string>& lines) {
  if (!platform::IsOpen(journal)) return BeginPairJournal(journal, lines);
  if (platform::FileErrorCode code = platform::CodeOf(WriteRecord(journal, lines))) {
    platform::Close(journal);
    platform::DeleteFile(PairNotePath());
    return platform::Failure{code, "writing", PairNotePath()};
  }
  return {};
}

// Appends a pair's entry to the posting message, which stays open for the pass; the entry is in
// the file before the pair moves. A message that fails is closed.
std::optional<platform::Failure> AppendEntry(platform::TextFile& message,
                                              const std::vector<std::string>& entry) {
  const std::string path = PostingMessagePath();
  platform::FileErrorCode code = platform::kOk;
  if (!platform::IsOpen(message) &&
      (code = platform::CodeOf(platform::OpenForAppending(message, path))))
    return platform::Failure{code, "opening", path};
  for (const std::string& line : entry)
    if (code == platform::kOk) code = platform::CodeOf(platform::WriteLine(message, line));
  if (code == platform::kOk) code = platform::CodeOf(platform::FlushFile(message));
  if (code == platform::kOk) return {};
  platform::Close(message);
  return platform::Failure{code, "writing", path};
}

// The identity of a file from the look just taken at it, or from a look now.
FileIdentity IdentityFrom(const platform::FileInfo& seen, const std::string& path) {
  return IdentityOf(seen.exists ? seen : platform::GetFileInfo(path));
}

}  // namespace

void ResumeTicWork(MovRun& run) {
  if (run.posting && MessageUnfinished()) run.headerWritten = true;
  CompleteNotedPair(run);
}

// The alias a look just found, when it found the file.
const std::string* AliasSeen(const ArrivalCheck& seen) {
  return seen.file.exists ? &seen.aliasedHostName : nullptr;
}

std::string MoveNotedPair(MovRun& run, const std::string& ticName, const TicInfo& tic,
                          const std::string& listingLine, const ArrivalCheck& ticSeen,
                          const ArrivalCheck& dataSeen) {
  SourceDeletes* deferred = &run.deletes;
  const platform::FileInfo& ticFile = ticSeen.file;
  const platform::FileInfo& dataFile = dataSeen.file;
  bool posting = run.posting;
  if (posting && run.postingStopped) return {};
  const RunSettings& s = Settings();
  bool ticFree = NameFree(s.TOSS_DIR, s.HOLD_DIR, ticName, {}, AliasSeen(ticSeen));
  bool dataFree =
      NameFree(s.TOSS_DIR, s.HOLD_DIR, tic.dataFile, tic.arrivalName, AliasSeen(dataSeen));
  // A pair goes whole: while the destination holds either name, it waits (for the same
  // directories TransferFile says why nothing can move).
  if (s.HOLD_DIR != s.TOSS_DIR && !ticFree) return ticName;
  if (s.HOLD_DIR != s.TOSS_DIR && !dataFree)
    return tic.arrivalName.empty() ? tic.dataFile : tic.arrivalName;
  if (posting && !run.headerWritten && !StartPosting(run)) return {};
  PairNote pair{s.HOLD_DIR,
                s.TOSS_DIR,
                ticName,
                tic.dataFile,
                tic.arrivalName,
                ticFree,
                dataFree,
                IdentityFrom(ticFile, s.HOLD_DIR + ticName),
                IdentityFrom(dataFile, s.HOLD_DIR + tic.dataFile),
                posting ? PostingEntryLines(tic) : std::vector<std::string>{}};
  if (std::optional<platform::Failure> noted = JournalPair(run.pairJournal, NoteLines(pair))) {
    if (posting) {
      StopPosting(run, *noted);
    } else {
      PairStays(ticName, *noted);
    }
    return {};
  }
  if (posting) {
    if (std::optional<platform::Failure> failed = AppendEntry(run.postingMessage, pair.entry)) {
      StopPosting(run, *failed);
      return {};
    }
    ++run.posted;
  }
  TransferResult ticResult =
      TransferFile(run, s.HOLD_DIR, s.TOSS_DIR, ticName, listingLine, AliasSeen(ticSeen), nullptr,
                   deferred);
  if (FileWasPlaced(ticResult)) ++run.processed;
  // A TIC file that stays keeps its data file with it.
  if (FileWasPlaced(ticResult) || ticResult == TransferResult::SameDirectory)
    TransferFile(run, s.HOLD_DIR, s.TOSS_DIR, tic.dataFile, MatchFileText(tic.dataFile, ticName),
                 AliasSeen(dataSeen), ArrivalOf(tic.arrivalName), deferred);
  return {};
}

// A pair whose announcement was cut short keeps its record: the next run finishes the entry.
void EndPairNotes(MovRun& run) {
  platform::Close(run.pairJournal);
  if (platform::FileErrorCode code = platform::CodeOf(platform::Close(run.postingMessage)))
    StopPosting(run, {code, "closing", PostingMessagePath()});
  if (!run.postingStopped) DeleteNote(PairNotePath());
}

void FinishPostingMessage(MovRun& run) {
  if (!run.posting || !run.headerWritten || run.postingStopped) return;
  if (std::optional<platform::Failure> failed = MendMessageEnd()) return StopPosting(run, *failed);
  // A run killed within the total line leaves the rest of it.
  std::vector<std::string> message = MessageLines();
  std::vector<std::string> total = PostingTotalLines(PostingEntries(message));
  size_t there = LinesAlreadyAtEnd(message, total);
  std::optional<platform::Failure> failed = WritePostingLines(
      false, std::vector<std::string>(total.begin() + static_cast<long>(there), total.end()));
  if (failed) return StopPosting(run, *failed);
  DeleteNote(MessageNotePath());
}

}  // namespace skav
