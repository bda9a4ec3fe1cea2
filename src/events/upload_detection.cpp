// SPDX-License-Identifier: GPL-2.0-or-later
// Upload detection: a new upload list is noticed by its directory entry (its listing line),
// which differs from the entry of the latest record in the upload master log. A new list whose
// first line looks like a file name is noted in SKAVUPL.NOT, recorded there and handed on as
// "S-UPLD.TMP"; the note goes once the receipt lists are rotated.
#include "config/config.h"
#include "events/events_internal.h"
#include "services/listing.h"
#include "services/notes.h"
#include "services/own_files.h"
#include "services/run_context.h"
#include "services/system_log.h"
#include "services/text.h"

namespace skav {

using platform::Must;

const std::string kUploadSeparator = std::string(43, '=') + "   ";

namespace {

constexpr size_t kLongestFirstLine = 13;

// The trial opening: any failure (no file, an empty or bad path, no drive) means no list.
bool UploadListOpens() {
  platform::TextFile file;
  if (platform::OpenForReading(file, Settings().UPLD_FILE)) return false;
  platform::Close(file);
  return true;
}

// Erases the "Searching for" line; the next output starts in its first column.
void EraseSearchingLine() {
  platform::Locate(platform::CursorRow(), 1);
  platform::Print(std::string(75, ' '));
  platform::Locate(platform::CursorRow(), 1);
}

void RefuseUploadList() {
  const std::string line = UploadCopyPath() + " Bad - Will not log...";
  WriteSystemLog(" " + line);
  platform::PrintLine();
  platform::PrintLine(line);
}

// A new list was found: logged, announced, copied, and then recorded or refused.
bool TakeNewList(const std::string& entry) {
  ctx.upload.newListFound = true;
  WriteSystemLog(" Found new " + Settings().UPLD_FILE);
  WriteSystemLog(" " + entry);
  platform::PrintLine("  NEW");
  CopyUploadList();
  if (!UploadListAcceptable()) {
    RefuseUploadList();
    return false;
  }
  // Once recorded, the list is no longer new: the note keeps the rotation that follows the
  // record for a run that finishes it.
  NoteRotation(entry, kRotationPhaseFreqThem);
  AppendUploadRecord(entry);
  ctx.upload.newListAccepted = true;
  return true;
}

// Why the rotation note is not followed; empty when it may be.
std::string RotationNoteFault(const Note& note) {
  if (note.lines.size() < 2) return "it is incomplete";
  if (note.lines[0].empty()) return "it names no upload list";
  if (note.lines[1] != kRotationPhaseFreqThem && note.lines[1] != kRotationPhaseReceived)
    return "its phase is unknown";
  // A note of an older version names no copy; the copy must be there all the same.
  if (note.lines.size() > 2 &&
      !IsSameFile(ReadIdentityLine(note.lines[2]), platform::GetFileInfo(UploadCopyPath())))
    return UploadCopyPath() + " is not the file it names";
  if (note.lines.size() == 2 &&
      platform::GetFileInfo(UploadCopyPath()).kind != platform::FileKind::Regular)
    return UploadCopyPath() + " is missing";
  return {};
}

}  // namespace

std::string UploadCopyPath() { return Settings().INDEX_DIR + kUploadCopyName; }

std::string RememberedUploadEntry() {
  const std::string& path = Settings().UploadLogPath;
  MakeSureExists(path);
  platform::TextFile log;
  Must(platform::OpenForReading(log, path));
  std::string entry, previous, line;
  while (platform::ReadLine(log, line)) {
    if (line == kUploadSeparator) entry = previous;
    previous.swap(line);
  }
  Must(log.error, "reading", path);
  platform::Close(log);
  return entry;
}

std::string CurrentUploadEntry() {
  RunListingDir(Settings().INDEX_DIR, Settings().UPLD_FILE);
  const std::vector<std::string> lines =
      BuildDirListing(Settings().DirLayout, Settings().INDEX_DIR);
  std::string entry = lines.empty() ? std::string() : lines.back();
  const std::string listing = ListingPath(Settings().INDEX_DIR);
  Must(platform::DeleteFile(listing));
  return entry;
}

void CopyUploadList() {
  platform::RunCommand("COPY " + Settings().UPLD_FILE + " " + UploadCopyPath() + " > NUL");
}

bool UploadListAcceptable() {
  const std::string copy = UploadCopyPath();
  platform::TextFile file;
  Must(platform::OpenForReading(file, copy));
  std::string first;
  if (!platform::ReadLine(file, first)) first.clear();
  Must(file.error, "reading", copy);
  platform::Close(file);
  return first.size() <= kLongestFirstLine;
}

void AppendUploadRecord(const std::string& entry, bool mayBeBegun) {
  const std::string& path = Settings().UploadLogPath;
  std::vector<std::string> record = {" ", entry, kUploadSeparator};
  for (std::string& line : ReadTextLines(UploadCopyPath())) record.push_back(std::move(line));
  size_t written = 0;
  if (mayBeBegun) {
    MakeSureExists(path);
    written = LinesAlreadyAtEnd(ReadTextLines(path), record);
  }
  platform::TextFile log;
  Must(platform::OpenForAppending(log, path));
  for (size_t k = written; k < record.size(); ++k)
    Must(platform::WriteLine(log, record[k]));
  Must(platform::Close(log));
}

std::string RotationNotePath() { return Settings().INDEX_DIR + kRotationNoteName; }

void NoteRotation(const std::string& entry, std::string_view phase) {
  // The list's copy is what the record and RECEIVED.NOT are made of: the note names it.
  std::string copy = IdentityLine(IdentityOf(platform::GetFileInfo(UploadCopyPath())));
  Must(WriteNote(RotationNotePath(), {entry, std::string(phase), copy}));
}

bool DetectUpload() {
  platform::Print("Searching for " + Settings().UPLD_FILE);
  const std::string remembered = RememberedUploadEntry();
  if (!UploadListOpens()) {
    platform::EndTextLine();  // the screen line stays open; what follows is another line
    return false;
  }
  const std::string current = CurrentUploadEntry();
  if (current == remembered) {
    EraseSearchingLine();
    return false;
  }
  return TakeNewList(current);
}

// A run killed while it rotated the receipt lists for a new list left the note: its steps from
// the noted phase on are done now, as that run would have done them, before anything else.
void CompleteInterruptedRotation() {
  const std::string path = RotationNotePath();
  Note note = ReadNote(path);
  if (note.state != Note::State::Read) return;
  if (std::string fault = RotationNoteFault(note); !fault.empty()) {
    ReportIgnoredNote(path, fault);
    return;
  }
  ctx.upload.newListFound = true;
  FinishRotation(note.lines[0], note.lines[1]);
  std::string line = "Receipt lists rotated for the upload list of an interrupted run";
  platform::PrintLine(line);
  WriteSystemLog(" " + line);
}

}  // namespace skav
