// SPDX-License-Identifier: GPL-2.0-or-later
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
#include "services/run_places.h"

namespace skav {

struct Note {
  enum class State { Absent, Read, Unreadable, Untrusted };
  State state = State::Absent;
  std::vector<std::string> lines;
};

// Which file a note means: a file moved aside and put back, or another file given its name, is
// another file. Kept as one line of the note ("ID device inode size mtime").
struct FileIdentity {
  bool known = false;  // false: a note of an older version, which stored none
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modified = 0;
};

FileIdentity IdentityOf(const platform::FileInfo& info);  // unknown unless a regular file
std::string IdentityLine(const FileIdentity& identity);
// The identity of a line written by IdentityLine; unknown for any other line.
FileIdentity ReadIdentityLine(std::string_view line);
// True when `info` is a regular file with that identity: the very file, unchanged.
bool IsSameFile(const FileIdentity& identity, const platform::FileInfo& info);
// True when `info` is a regular file of that size and time on another inode: what a copy of the
// file looks like (a copy keeps the time and is put under its name only when whole).
bool LooksLikeCopy(const FileIdentity& identity, const platform::FileInfo& info);

// True when `place` holds the noted file: that very file, or a copy of it (size and time kept)
// that, while `source` is still the noted file, also has its bytes.
bool HoldsNotedFile(const FileIdentity& noted, const std::string& source,
                    const std::string& place);

// True when both regular files can be read and have the same CRC-32: deleting one of them as
// the other's copy loses nothing.
bool SameBytes(const std::string& a, const std::string& b);

// Writes `lines` to a scratch file beside `path` and puts it in the place of `path` in one step.
// Returns the failed step, if any; a failed scratch file is removed.
std::optional<platform::Failure> PutLinesInPlace(const std::string& path,
                                                 const std::vector<std::string>& lines);

// The first step of PutLinesInPlace alone: `lines` written to a scratch file beside `path`, whose
// DOS path `scratch` receives, for ReplaceFile once whatever must precede it is done; for a
// `note`, writable by its owner alone. A failed scratch file is removed.
std::optional<platform::Failure> WriteScratchLines(const std::string& path,
                                                   const std::vector<std::string>& lines,
                                                   std::string& scratch, bool note = false);

// Puts a note of `lines` at `path` in one step, as PutLinesInPlace does, writable by its owner
// alone (ReadNote trusts no other).
std::optional<platform::Failure> WriteNote(const std::string& path,
                                           const std::vector<std::string>& lines);

// The same for a note of one step of many, whose note before it (at `path`) is complete: that
// one is deleted first and the new one renamed to a free name, which costs the host less than
// replacing a file (a replacing rename makes ext4 write the new file's data out at once).
std::optional<platform::Failure> WriteNextNote(const std::string& path,
                                               const std::vector<std::string>& lines);

// Reads the note at `path`. A note that cannot be opened or read is reported (ReportIgnoredNote)
// and comes back Unreadable. A note that another user may have written (one not owned by the
// run's user, one that group or others can write, or one in a directory that others beyond its
// group can write unless it is sticky and the run's user owns it) is reported and comes back
// Untrusted, unread. With `mustRead`, a note that cannot be opened or read ends the run instead
// (FileFailure thrown): a note whose loss would cost what it guards (BACKUP.OWN, without which
// the kept records would be taken for an old backup).
Note ReadNote(const std::string& path, bool mustRead = false);

// Why the note opened as `opened` from `path` is not followed (see ReadNote); empty when it may be.
std::string NoteDistrust(const std::string& path, const platform::TextFile& opened);

// Removes a note; a missing note is no error, any other failure ends the run.
void DeleteNote(const std::string& path);

// "Note C:\BBS\IDX\SKAVTIC.NOT not followed: " + reason, on the screen and in the system log.
void ReportIgnoredNote(std::string_view path, std::string_view reason);

// The directories a note may name files in: HOLD_DIR, TOSS_DIR, SAFE_DIR and INDEX_DIR.
std::vector<std::string> NoteDirectories(const RunPlaces& places);

// True when `path` is a plain file name directly in one of `directories` (DOS directories
// ending in a separator, compared as the host resolves them).
bool InDirectories(std::string_view path, const std::vector<std::string>& directories);

// True when two DOS directories are one directory as the host resolves them.
bool SameDirectory(std::string_view a, std::string_view b);

// How many of the first lines of `wanted` already stand at the end of `lines`, in order: a step
// that appends `wanted` and was cut short then appends only the rest.
size_t LinesAlreadyAtEnd(const std::vector<std::string>& lines,
                         const std::vector<std::string>& wanted);

}  // namespace skav
