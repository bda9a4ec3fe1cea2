// Notes: what a change made of several steps still has to do. A note is written before the
// change's first step, beside the files it protects (under a scratch name, then put in place in
// one step), and removed once the change is complete; the next run reads a note that a killed
// run left and finishes that change. A note that cannot be read, or that names a file outside
// the directories the program works in, is reported on the screen and in the system log and
// changes nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace skav {

struct Note {
  enum class State { Absent, Read, Unreadable };
  State state = State::Absent;
  std::vector<std::string> lines;
};

// Writes `lines` to a scratch file beside `path` and puts it in the place of `path` in one step.
// Returns the failed step (code kOk when in place); a failed scratch file is removed.
platform::FileFailure PutLinesInPlace(const std::string& path,
                                      const std::vector<std::string>& lines);

// Puts a note of `lines` at `path` in one step (PutLinesInPlace).
platform::FileFailure WriteNote(const std::string& path, const std::vector<std::string>& lines);

// The same for a note of one step of many, whose note before it (at `path`) is complete: that
// one is deleted first and the new one renamed to a free name, which costs the host less than
// replacing a file (a replacing rename makes ext4 write the new file's data out at once).
platform::FileFailure WriteNextNote(const std::string& path, const std::vector<std::string>& lines);

// Reads the note at `path`. A note that cannot be opened or read is reported (ReportIgnoredNote)
// and comes back Unreadable.
Note ReadNote(const std::string& path);

// Removes a note; a missing note is no error, any other failure ends the run.
void DeleteNote(const std::string& path);

// "Note C:\BBS\IDX\SKAVTIC.NOT not followed: " + reason, on the screen and in the system log.
void ReportIgnoredNote(std::string_view path, std::string_view reason);

// The directories a note may name files in: HOLD_DIR, TOSS_DIR, SAFE_DIR and INDEX_DIR.
std::vector<std::string> NoteDirectories();

// True when `path` is a plain file name directly in one of `directories` (DOS directories
// ending in a separator, compared as the host resolves them).
bool InDirectories(std::string_view path, const std::vector<std::string>& directories);

// The directory part of a DOS path, separator included ("C:\BBS\", "D:"); "" for a bare name.
std::string DirectoryOf(std::string_view path);

// How many of the first lines of `wanted` already stand at the end of `lines`, in order: a step
// that appends `wanted` and was cut short then appends only the rest.
size_t LinesAlreadyAtEnd(const std::vector<std::string>& lines,
                         const std::vector<std::string>& wanted);

}  // namespace skav
