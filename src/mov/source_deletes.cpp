// SPDX-License-Identifier: GPL-2.0-or-later
// The sources of a pass's copies to another drive, deleted only once one sync of each drive has
// made the copies durable; the note that names them, and the next run's finishing of a note
// that a killed run left.
#include <set>

#include "config/config.h"
#include "mov/mov_internal.h"
#include "services/notes.h"
#include "services/own_files.h"
#include "services/system_log.h"
#include "services/text.h"

namespace skav {

namespace {

// Each copy takes three lines of the note, written before the copy is made: the source, the
// copy's path, and the source's identity (a copy keeps its size and time).
constexpr size_t kEntryLines = 3;

// The note is made under a scratch name, writable by its owner alone, and put in place before
// its first line: ReadNote trusts no other.
bool OpenCopiesNote(SourceDeletes& deletes) {
  if (deletes.noteRefused) return false;
  if (platform::IsOpen(deletes.note)) return true;
  std::string scratch;
  platform::FileErrorCode code =
      platform::CodeOf(platform::OpenScratchFile(deletes.note, CopiesNotePath(), scratch));
  if (code == platform::kOk) code = platform::CodeOf(platform::RefuseOthersWrite(deletes.note));
  if (code == platform::kOk)
    code = platform::CodeOf(platform::RenameFile(scratch, CopiesNotePath()));
  if (code == platform::kOk) return true;
  if (platform::IsOpen(deletes.note)) {
    platform::Close(deletes.note);
    platform::DeleteFile(scratch);
  }
  deletes.noteRefused = true;
  return false;
}

// A failed note, once the note is closed: what it names is either done or still at its place.
void DropCopiesNote(SourceDeletes& deletes) {
  if (platform::IsOpen(deletes.note)) platform::Close(deletes.note);
  DeleteNote(CopiesNotePath());
}

struct NotedCopy {
  std::string source;
  std::string copy;
  FileIdentity sourceIdentity;
};

// The entries of a note; a last entry cut short (the note's end had not reached the disk) is
// left out, and the first one that names a place outside the program's directories ends the
// reading with its reason.
std::vector<NotedCopy> ReadCopies(const std::vector<std::string>& lines, std::string& fault) {
  std::vector<NotedCopy> copies;
  for (size_t at = 0; at + kEntryLines <= lines.size(); at += kEntryLines) {
    NotedCopy noted{lines[at], lines[at + 1], ReadIdentityLine(lines[at + 2])};
    for (const std::string& path : {noted.source, noted.copy})
      if (!InDirectories(path, NoteDirectories(Places()))) {
        fault = path + " is outside HOLD_DIR, TOSS_DIR, SAFE_DIR and INDEX_DIR";
        return {};
      }
    if (!noted.sourceIdentity.known) {
      fault = "its file identities are unreadable";
      return {};
    }
    copies.push_back(noted);
  }
  return copies;
}

// The size and time a file was noted with (the very file, or that file brought back by the file
// system under another inode).
bool AsNoted(const FileIdentity& noted, const platform::FileInfo& info) {
  return info.kind == platform::FileKind::Regular && info.size == noted.size &&
         static_cast<int64_t>(info.modified) == noted.modified;
}

// The source still looks as it did when it was noted, the copy looks like it (a copy keeps the
// size and time), and both have the same bytes: deleting the source loses nothing. A copy that
// was never made, or was cut short, leaves its source.
bool SourceMayGo(const NotedCopy& noted) {
  return AsNoted(noted.sourceIdentity, platform::GetFileInfo(noted.source)) &&
         AsNoted(noted.sourceIdentity, platform::GetFileInfo(noted.copy)) &&
         SameBytes(noted.source, noted.copy);
}

void SayNotedSourceDeleted(const NotedCopy& noted) {
  std::string why = ": an interrupted run copied it to " + noted.copy;
  platform::PrintLine(noted.source + " deleted" + why);
  WriteOpLine("Delete", noted.source + why);
}

}  // namespace

std::string CopiesNotePath() { return Settings().INDEX_DIR + kCopiesNoteName; }

bool NoteCopyAhead(SourceDeletes& deletes, const std::string& source,
                   const std::string& copyPath) {
  if (!OpenCopiesNote(deletes)) return false;
  const std::vector<std::string> entry = {source, copyPath,
                                          IdentityLine(IdentityOf(platform::GetFileInfo(source)))};
  platform::FileErrorCode code = platform::kOk;
  for (const std::string& line : entry)
    if (code == platform::kOk) code = platform::CodeOf(platform::WriteLine(deletes.note, line));
  if (code == platform::kOk) code = platform::CodeOf(platform::FlushFile(deletes.note));
  if (code == platform::kOk) return true;
  // A note that cannot take the entry is no guide for a later run: the sources noted so far go
  // after their sync, and every later one right after its copy.
  deletes.noteRefused = true;
  return false;
}

void DeferSourceDelete(SourceDeletes& deletes, const std::string& origination,
                       const std::string& name, const CopyOutcome& made) {
  deletes.pending.push_back({origination, name, made});
}

long DeleteDeferredSources(SourceDeletes& deletes) {
  if (deletes.pending.empty()) {
    if (platform::IsOpen(deletes.note)) DropCopiesNote(deletes);
    return 0;
  }
  // Every entry was flushed as it was written: a close that fails loses none of them.
  (void)platform::Close(deletes.note);
  if (std::optional<platform::Failure> synced = platform::SyncChanges()) {
    // Copies that may not be on the disk keep their sources; the note leaves them to the next
    // run, which syncs before it deletes.
    platform::ShowFailure(*synced);
    WriteOpLine("Fail", platform::FailureText(*synced));
    deletes.pending.clear();
    return 0;
  }
  long failed = 0;
  for (const SourceDeletes::Pending& copied : deletes.pending) {
    const std::string source = copied.origination + copied.name;
    platform::FileErrorCode code = platform::CodeOf(platform::DeleteFile(source));
    if (code == platform::kOk || code == platform::kFileNotFound) continue;
    ShowFileStays(copied.origination, copied.name,
                  platform::ErrorText(code) + " deleting " + source + TakeBackCopy(copied.made));
    ++failed;
  }
  deletes.pending.clear();
  DeleteNote(CopiesNotePath());
  return failed;
}

void CompleteNotedCopies() {
  const std::string path = CopiesNotePath();
  Note note = ReadNote(path);
  if (note.state != Note::State::Read) return;
  std::string fault;
  std::vector<NotedCopy> copies = ReadCopies(note.lines, fault);
  if (!fault.empty()) return ReportIgnoredNote(path, fault);
  std::set<std::string> synced;
  for (const NotedCopy& noted : copies) {
    if (!SourceMayGo(noted)) continue;
    // The killed run's copy may not have reached the disk: its drive is synced first, once.
    std::string place = platform::DosDirectoryPart(noted.copy);
    if (synced.insert(place).second)
      platform::Must(platform::SyncDriveOf(place));
    platform::FileErrorCode code = platform::CodeOf(platform::DeleteFile(noted.source));
    if (code == platform::kOk) {
      SayNotedSourceDeleted(noted);
      continue;
    }
    std::string origination = platform::DosDirectoryPart(noted.source);
    ShowFileStays(origination, noted.source.substr(origination.size()),
                  platform::ErrorText(code) + " deleting " + noted.source);
  }
  DeleteNote(path);
}

}  // namespace skav
