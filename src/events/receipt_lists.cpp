// SPDX-License-Identifier: GPL-2.0-or-later
// The receipt lists, rotated whenever a new upload list has been accepted: the names still
// awaited become FREQTHEM.NOW (the files to request again), and the new list becomes
// RECEIVED.NOT, each step noted in SKAVUPL.NOT (events.h). The reprocess request (-r) is only
// announced.
#include "config/config.h"
#include "events/events_internal.h"
#include "services/notes.h"
#include "services/text.h"

namespace skav {

using platform::Must;

namespace {

constexpr int kWorkTopRow = 5;
constexpr int kWorkBottomRow = 23;

// The non-empty lines of RECEIVED.NOT, unchanged, become FREQTHEM.NOW; with none, no file.
// RECEIVED.NOT stays as it is, so a run killed half-way leaves the step to be done again.
void RequestOutstandingAgain() {
  const std::string freq = FreqThemNowPath();
  const std::string received = ReceivedNotPath();
  DeleteMaybeMissing(freq);
  MakeSureExists(received);
  platform::TextFile out;
  Must(platform::OpenForAppending(out, freq));
  long written = 0;
  for (const std::string& line : ReadTextLines(received)) {
    if (line.empty()) continue;
    Must(platform::WriteLine(out, line));
    ++written;
  }
  Must(platform::Close(out));
  if (written == 0) Must(platform::DeleteFile(freq));
}

// RECEIVED.NOT becomes the list copy, line for line, empty lines and letter case kept. The old
// one stays until the new one takes its place, so nothing awaited is ever missing on disk.
void AwaitNewList() { ReplaceWithLines(ReceivedNotPath(), ReadTextLines(UploadCopyPath())); }

void AnnounceReprocess() {
  platform::PrintLine("Reprocess requested on " + Settings().UNK_DIR);
  platform::PrintLine("Moving matching files back to " + Settings().SATELITE_IN);
  platform::Beep();
  platform::PrintLine("NOT IMPLIMENTED IN THIS VERSION");
  platform::Pause(5);
  platform::PrintLine();
}

// Blanks the rows from the bottom of the working area up to its top; the cursor ends at the
// start of the row below the top.
void ClearWorkArea() {
  for (int row = kWorkBottomRow; row >= kWorkTopRow; --row) {
    platform::Locate(row, 1);
    platform::Print(std::string(78, ' '));
    platform::PrintLine();
  }
}

}  // namespace

void FinishRotation(const std::string& entry, std::string_view phase) {
  if (phase == kRotationPhaseFreqThem) {
    AppendUploadRecord(entry, true);
    RequestOutstandingAgain();
    NoteRotation(entry, kRotationPhaseReceived);
  }
  AwaitNewList();
  DeleteNote(RotationNotePath());
}

// Upload detection noted the new list; each step done moves the note on.
void RotateReceiptLists() {
  Note note = ReadNote(RotationNotePath());
  bool noted = note.state == Note::State::Read && !note.lines.empty();
  platform::PrintLine("Creating " + FreqThemNowPath());
  RequestOutstandingAgain();
  if (noted) NoteRotation(note.lines[0], kRotationPhaseReceived);
  platform::PrintLine("Creating " + ReceivedNotPath());
  platform::PrintLine();
  AwaitNewList();
  DeleteNote(RotationNotePath());
  if (Switches().reprocess) AnnounceReprocess();
  ClearWorkArea();
}

}  // namespace skav
