// SPDX-License-Identifier: GPL-2.0-or-later
// TIC pairs across a killed run: each pair is noted before it is announced and moved, so that
// the next TIC run finishes it, and the posting message is noted as unfinished while it is
// written, so that a later run goes on with it. Every pair is announced before it moves; once
// the posting message cannot be written, the pairs not yet announced stay in HOLD_DIR.
#include "config/config.h"
#include "mov/mov.h"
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

std::string PairNotePath() { return Settings().INDEX_DIR + kPairNoteName; }
std::string MessageNotePath() { return Settings().INDEX_DIR + kMessageNoteName; }

bool Posting() { return Switches().post; }

// Shown and logged once; the pairs not yet announced stay where they are.
void StopPosting(const platform::Failure& failure) {
  ctx.mov.postingStopped = true;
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
// very file that becomes the message.
std::optional<platform::Failure> BeginNotedMessage() {
  const std::string message = PostingMessagePath();
  std::string scratch;
  std::optional<platform::Failure> failed =
      WriteScratchLines(message, PostingHeaderLines(), scratch);
  if (failed) return failed;
  FileIdentity header = IdentityOf(platform::GetFileInfo(scratch));
  failed = WriteNote(MessageNotePath(), {message, IdentityLine(header)});
  if (!failed) {
    if (std::optional<platform::Failure> replaced = platform::ReplaceFile(scratch, message))
      failed = platform::Failure{replaced->code, "renaming", message};
  }
  if (failed) platform::DeleteFile(scratch);
  return failed;
}

// Begins the posting message, or goes on with the unfinished one; false once it cannot be written.
bool StartPosting() {
  ctx.mov.headerWritten = true;
  if (MessageUnfinished()) return true;
  std::optional<platform::Failure> failed = BeginNotedMessage();
  if (!failed) return true;
  StopPosting(*failed);
  return false;
}

// A run stopped by a full disk can leave the message's last line cut short: it goes before
// anything is appended, so that the next line starts a line of its own and the entry it belonged
// to is written whole again. False once the message cannot be mended.
bool MendMessageEnd() {
  const std::string path = PostingMessagePath();
  platform::LineStream in;
  if (platform::OpenLineStream(in, path)) return true;
  platform::StreamLine line;
  uint64_t lastStart = 0;
  bool ended = true;
  while (platform::NextLine(in, line)) {
    lastStart = line.start;
    ended = line.next > line.end;
  }
  platform::FileErrorCode code = in.file.error;
  platform::Close(in.file);
  if (code == platform::kOk && ended) return true;
  if (code == platform::kOk) code = platform::CodeOf(platform::CutFile(path, lastStart));
  if (code == platform::kOk) {
    WriteOpLine("Mend", "the last line of " + path + ", cut short, removed");
    return true;
  }
  StopPosting({code, code == in.file.error ? "reading" : "mending", path});
  return false;
}

// Appends what of `entry` the message does not end with yet; false once it cannot be written.
bool AppendMissingEntryLines(const std::vector<std::string>& entry) {
  if (!MendMessageEnd()) return false;
  size_t there = LinesAlreadyAtEnd(MessageLines(), entry);
  if (there == entry.size()) return true;
  std::optional<platform::Failure> failed = WritePostingLines(
      false, std::vector<std::string>(entry.begin() + static_cast<long>(there), entry.end()));
  if (!failed) return true;
  StopPosting(*failed);
  return false;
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
bool CarryOn(const PairNote& pair, const std::string& name, const FileIdentity& noted,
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
    if (Switches().keep) return true;
    std::optional<platform::Failure> failed = platform::DeleteFile(source);
    if (!failed) return true;
    PairStays(name, *failed);
    return false;
  }
  return FileWasPlaced(
      TransferFile(pair.origination, pair.destination, name, logText, nullptr, arrivalName));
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
bool NameFree(const std::string& destination, const std::string& origination,
              const std::string& name, const std::string& arrivalName = {}) {
  if (!arrivalName.empty()) return !platform::GetFileInfo(destination + arrivalName).exists;
  return !platform::GetFileInfo(DestinationOf(destination, origination + name, name).path).exists;
}

void CompleteNotedPair() {
  const std::string path = PairNotePath();
  Note note = ReadNote(path);
  if (note.state != Note::State::Read) return;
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
  if (!pair.entry.empty() && MessageUnfinished() && !AppendMissingEntryLines(pair.entry)) return;
  Must(platform::OpenForAppending(ctx.movLog, Settings().MovLogPath));
  if (CarryOn(pair, pair.ticName, pair.ticIdentity, pair.ticWasFree, pair.ticName))
    CarryOn(pair, pair.dataName, pair.dataIdentity, pair.dataWasFree,
            MatchFileText(pair.dataName, pair.ticName), ArrivalOf(pair.arrivalName));
  Must(platform::Close(ctx.movLog));
  DeleteNote(path);
}

// The identity of a file from the look just taken at it, or from a look now.
FileIdentity IdentityFrom(const platform::FileInfo& seen, const std::string& path) {
  return IdentityOf(seen.exists ? seen : platform::GetFileInfo(path));
}

}  // namespace

void ResumeTicWork() {
  if (Posting() && MessageUnfinished()) ctx.mov.headerWritten = true;
  CompleteNotedPair();
}

std::string MoveNotedPair(const std::string& ticName, const TicInfo& tic,
                          const std::string& listingLine, const platform::FileInfo& ticFile,
                          const platform::FileInfo& dataFile) {
  bool posting = Posting();
  if (posting && ctx.mov.postingStopped) return {};
  const RunSettings& s = Settings();
  bool ticFree = NameFree(s.TOSS_DIR, s.HOLD_DIR, ticName);
  bool dataFree = NameFree(s.TOSS_DIR, s.HOLD_DIR, tic.dataFile, tic.arrivalName);
  // A pair goes whole: while the destination holds either name, it waits (for the same
  // directories TransferFile says why nothing can move).
  if (s.HOLD_DIR != s.TOSS_DIR && !ticFree) return ticName;
  if (s.HOLD_DIR != s.TOSS_DIR && !dataFree)
    return tic.arrivalName.empty() ? tic.dataFile : tic.arrivalName;
  if (posting && !ctx.mov.headerWritten && !StartPosting()) return {};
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
  if (std::optional<platform::Failure> noted = WriteNextNote(PairNotePath(), NoteLines(pair))) {
    if (posting) {
      StopPosting(*noted);
    } else {
      PairStays(ticName, *noted);
    }
    return {};
  }
  if (posting) {
    if (std::optional<platform::Failure> failed = WritePostingLines(false, pair.entry)) {
      StopPosting(*failed);
      return {};
    }
    ++ctx.mov.posted;
  }
  TransferResult ticResult = TransferFile(s.HOLD_DIR, s.TOSS_DIR, ticName, listingLine);
  if (FileWasPlaced(ticResult)) ++ctx.mov.processed;
  // A TIC file that stays keeps its data file with it.
  if (FileWasPlaced(ticResult) || ticResult == TransferResult::SameDirectory)
    TransferFile(s.HOLD_DIR, s.TOSS_DIR, tic.dataFile, MatchFileText(tic.dataFile, ticName),
                 nullptr, ArrivalOf(tic.arrivalName));
  return {};
}

// A pair whose announcement was cut short keeps its note: the next run finishes the entry.
void EndPairNotes() {
  if (!ctx.mov.postingStopped) DeleteNote(PairNotePath());
}

void FinishPostingMessage() {
  if (!Posting() || !ctx.mov.headerWritten || ctx.mov.postingStopped) return;
  if (!MendMessageEnd()) return;
  // A run killed within the total line leaves the rest of it.
  std::vector<std::string> message = MessageLines();
  std::vector<std::string> total = PostingTotalLines(PostingEntries(message));
  size_t there = LinesAlreadyAtEnd(message, total);
  std::optional<platform::Failure> failed = WritePostingLines(
      false, std::vector<std::string>(total.begin() + static_cast<long>(there), total.end()));
  if (failed) return StopPosting(*failed);
  DeleteNote(MessageNotePath());
}

}  // namespace skav
