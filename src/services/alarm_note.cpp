// The note of a safe-directory alarm: written before a file is diverted to SAFE_DIR, so that a
// run killed between the diversion and its alarm line leaves the line to the next run, and
// removed once the line is written (or the diversion failed).
//
// INDEX_DIR "SKAVALM.NOT", three lines: the alarm line, the file's path in SAFE_DIR, and the
// identity of the file before it went (IdentityLine).
#include "platform/platform.h"
#include "services/file_idioms.h"
#include "services/notes.h"
#include "services/placement.h"
#include "services/run_context.h"

namespace skav {

namespace {

constexpr size_t kAlarmNoteLines = 3;
constexpr std::string_view kAlarmEnd = " was placed in the Safe Directory";

std::string AlarmNotePath() { return ctx.settings.INDEX_DIR + "SKAVALM.NOT"; }

// Why the note is not followed; empty when it may be.
std::string AlarmNoteFault(const std::vector<std::string>& note) {
  if (note.size() < kAlarmNoteLines) return "it is incomplete";
  if (!note[0].starts_with("On ") || !note[0].ends_with(kAlarmEnd))
    return "its alarm line is no alarm line";
  if (ctx.settings.SAFE_DIR.empty() || !InDirectories(note[1], {ctx.settings.SAFE_DIR}))
    return note[1] + " is outside SAFE_DIR";
  if (!ReadIdentityLine(note[2]).known) return "its file identity is unreadable";
  return {};
}

// The noted file is in the safe directory: renamed there, or a whole copy of it.
bool Diverted(const FileIdentity& noted, const std::string& path) {
  platform::FileInfo there = platform::GetFileInfo(path);
  return IsSameFile(noted, there) || LooksLikeCopy(noted, there);
}

bool AlarmAlreadyLast(const std::string& line) {
  const std::string path = SafeAlarmPath();
  if (platform::GetFileInfo(path).kind != platform::FileKind::Regular) return false;
  std::vector<std::string> lines = ReadTextLines(path);
  return !lines.empty() && lines.back() == line;
}

}  // namespace

void NoteSafeAlarm(std::string_view fileName, const std::string& source,
                   const std::string& destination) {
  platform::FileFailure failed =
      WriteNote(AlarmNotePath(), {SafeAlarmLine(fileName), destination,
                                  IdentityLine(IdentityOf(platform::GetFileInfo(source)))});
  if (failed.code != platform::kOk) ReportAlarmFailure(failed);
}

void EndSafeAlarmNote() {
  const std::string path = AlarmNotePath();
  platform::FileErrorCode code = platform::DeleteFile(path);
  // Where the note could not be written, there is none to remove.
  if (code != platform::kOk && code != platform::kFileNotFound && code != platform::kPathNotFound)
    ReportAlarmFailure({code, "deleting", path});
}

void CompleteNotedAlarm() {
  const std::string path = AlarmNotePath();
  Note note = ReadNote(path);
  if (note.state != Note::State::Read) return;
  if (std::string fault = AlarmNoteFault(note.lines); !fault.empty()) {
    ReportIgnoredNote(path, fault);
    return;
  }
  const std::string& line = note.lines[0];
  if (Diverted(ReadIdentityLine(note.lines[2]), note.lines[1]) && !AlarmAlreadyLast(line))
    WriteSafeAlarmLine(line);
  DeleteNote(path);
}

}  // namespace skav
