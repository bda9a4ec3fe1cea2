// SPDX-License-Identifier: GPL-2.0-or-later
// Notes of changes made of several steps, written through a scratch file and one atomic rename.
#include "services/notes.h"

#include <algorithm>
#include <charconv>

#include "services/system_log.h"

namespace skav {

namespace {

// The host directory of a DOS directory, without a trailing separator.
std::string HostDirectory(std::string_view dosDirectory) {
  // An empty directory part means the current directory. Trailing slashes are stripped so that two
  // spellings of one directory compare equal, except that the root stays "/".
  std::string host = platform::ResolvePath(dosDirectory.empty() ? "." : dosDirectory).host;
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  return host;
}

// Writes the lines under a scratch name beside `path`, then renames them to it: replacing it, or
// only onto a free name.
std::optional<platform::Failure> WriteLinesAs(const std::string& path,
                                             const std::vector<std::string>& lines, bool replace,
                                             bool note) {
  std::string scratch;
  if (std::optional<platform::Failure> failed = WriteScratchLines(path, lines, scratch, note))
    return failed;
  // The lines are complete and closed by now, so `path` never shows a half-written file. When the
  // rename fails the scratch file goes, as no caller learns its name.
  std::optional<platform::Failure> failed =
      replace ? platform::ReplaceFile(scratch, path) : platform::RenameFile(scratch, path);
  if (failed) {
    platform::DeleteFile(scratch);
    return platform::Failure{failed->code, "renaming", path};
  }
  return {};
}

constexpr uint32_t kWritableByOthers = 0022;  // of a note: by group or others
constexpr uint32_t kWritableByAnyone = 0002;  // of its directory: by others, beyond the group
// In a sticky directory only the owner of a file, the owner of the directory or root can rename or
// delete the file.
constexpr uint32_t kSticky = 01000;

// Why a note that was opened is not to be trusted; empty when it may be followed. Only the run's
// own user can have written it, and nobody else can have put it in its place.
std::string DistrustOf(const std::string& path, const platform::FileInfo& note) {
  if (!note.exists) return "it cannot be looked at";
  const uint32_t user = platform::RunUser();
  if (note.owner != user)
    return "it belongs to user " + std::to_string(note.owner) + ", not to this run's user " +
           std::to_string(user);
  // Mode 0664 is refused, as 0664 & 0022 leaves the group's write bit; 0644 passes.
  if (note.permissions & kWritableByOthers) return "other users can write it";
  std::string directory = platform::DosDirectoryPart(path);
  platform::FileInfo place = platform::DirectoryInfo(directory.empty() ? "." : directory);
  // A group that shares the tree (the mailer's and the sysop's) cannot make a file the run's
  // user owns; anyone else could replace the note unless the sticky bit of the run's user stops it.
  bool guarded = (place.permissions & kSticky) && place.owner == user;
  // Mode 0775 passes, since only the bit for others counts here. Mode 01777 passes when the run's
  // user owns the directory, and is refused when another user does, root included, because that
  // owner could swap the note.
  if ((place.permissions & kWritableByAnyone) && !guarded)
    return "other users can write " + (directory.empty() ? std::string(".") : directory);
  return {};
}

}  // namespace

// On success the caller owns the scratch file and has to rename or delete it; after any failure it
// is already closed and deleted.
std::optional<platform::Failure> WriteScratchLines(const std::string& path,
                                                   const std::vector<std::string>& lines,
                                                   std::string& scratch, bool note) {
  platform::TextFile out;
  // Each failure names the file the lines are for, not its scratch file.
  if (std::optional<platform::Failure> failed = platform::OpenScratchFile(out, path, scratch))
    return platform::Failure{failed->code, "creating a scratch file for", path};
  if (std::optional<platform::Failure> failed =
          note ? platform::RefuseOthersWrite(out) : std::nullopt) {
    platform::Close(out);
    platform::DeleteFile(scratch);
    return platform::Failure{failed->code, "creating a scratch file for", path};
  }
  for (const std::string& line : lines) {
    if (std::optional<platform::Failure> failed = platform::WriteLine(out, line)) {
      platform::Close(out);
      platform::DeleteFile(scratch);
      return platform::Failure{failed->code, "writing", path};
    }
  }
  // A close can still fail on data held back until then, so its result counts like that of a
  // write: otherwise a short file could be renamed into place.
  if (std::optional<platform::Failure> failed = platform::Close(out)) {
    platform::DeleteFile(scratch);
    return platform::Failure{failed->code, "closing", path};
  }
  return {};
}

// Asks about the opened file, not about whatever has the name now, so that the file judged is the
// one whose lines are read.
std::string NoteDistrust(const std::string& path, const platform::TextFile& opened) {
  return DistrustOf(path, platform::OpenFileInfo(opened));
}

std::optional<platform::Failure> WriteNote(const std::string& path,
                                           const std::vector<std::string>& lines) {
  return WriteLinesAs(path, lines, true, true);
}

std::optional<platform::Failure> WriteNextNote(const std::string& path,
                                               const std::vector<std::string>& lines) {
  // Between this deletion and the rename there is no note at `path`. That is why the change noted
  // there before must be complete. A missing note is fine; any other failure is returned before a
  // line is written.
  std::optional<platform::Failure> deleted = platform::DeleteFile(path);
  if (platform::CodeOf(deleted) != platform::kFileNotFound && deleted) return deleted;
  return WriteLinesAs(path, lines, false, true);
}

std::optional<platform::Failure> PutLinesInPlace(const std::string& path,
                                                 const std::vector<std::string>& lines) {
  return WriteLinesAs(path, lines, true, false);
}

Note ReadNote(const std::string& path, bool mustRead) {
  Note note;
  platform::TextFile in;
  platform::FileErrorCode code = platform::CodeOf(platform::OpenForReading(in, path));
  // A missing note is the normal case and comes back Absent, even with `mustRead`.
  if (code == platform::kFileNotFound) return note;
  if (mustRead) platform::Must(code, "opening", path);
  std::string line;
  if (code == platform::kOk) {
    // Judged before the first line is read, so an untrusted note gives the caller no lines.
    // `mustRead` does not change this: such a note is reported and returned, and the run goes on.
    if (std::string distrust = NoteDistrust(path, in); !distrust.empty()) {
      platform::Close(in);
      ReportIgnoredNote(path, distrust);
      note.state = Note::State::Untrusted;
      return note;
    }
    while (platform::ReadLine(in, line)) note.lines.push_back(line);
    // ReadLine ends the loop at the end of the file and on an error alike; only the stored code
    // tells them apart.
    code = in.error;
    platform::Close(in);
    if (mustRead) platform::Must(code, "reading", path);
    if (code == platform::kOk) {
      note.state = Note::State::Read;
      return note;
    }
  }
  // Reached when the note could not be opened or when reading broke off, in both cases without
  // `mustRead`.
  ReportIgnoredNote(path, platform::ErrorText(code) + " reading it");
  note.state = Note::State::Unreadable;
  // Lines read before the error are dropped, so that no caller follows half a note.
  note.lines.clear();
  return note;
}

void DeleteNote(const std::string& path) {
  std::optional<platform::Failure> deleted = platform::DeleteFile(path);
  // Must throws for any failure other than a missing file, which ends the run while the note is
  // still there.
  if (platform::CodeOf(deleted) != platform::kFileNotFound) platform::Must(deleted);
}

void ReportIgnoredNote(std::string_view path, std::string_view reason) {
  std::string line = "Note " + std::string(path) + " not followed: " + std::string(reason);
  platform::SetColour(platform::kYellow);
  platform::PrintLine(line);
  platform::SetColour(platform::kGrey);
  WriteSystemLog(" " + line);
}

FileIdentity IdentityOf(const platform::FileInfo& info) {
  FileIdentity identity;
  if (info.kind != platform::FileKind::Regular) return identity;
  identity.known = true;
  identity.device = info.device;
  identity.inode = info.inode;
  identity.size = info.size;
  identity.modified = static_cast<int64_t>(info.modified);
  return identity;
}

// Four decimal numbers with one blank between them, such as "ID 2049 131 640 1700000000". An
// unknown identity gives "ID -", which ReadIdentityLine turns back into an unknown one, as "-" is
// no number.
std::string IdentityLine(const FileIdentity& identity) {
  if (!identity.known) return "ID -";
  return "ID " + std::to_string(identity.device) + " " + std::to_string(identity.inode) + " " +
         std::to_string(identity.size) + " " + std::to_string(identity.modified);
}

FileIdentity ReadIdentityLine(std::string_view line) {
  FileIdentity identity;
  if (!line.starts_with("ID ")) return identity;
  const char* at = line.data() + 3;
  const char* end = line.data() + line.size();
  // Reads one number at `at` and moves past it. A field before the last must be followed by a
  // blank, the last by the end of the line. As from_chars skips no blanks, a doubled blank or
  // trailing text makes the whole line unknown.
  auto field = [&](auto& value, bool last) {
    auto [next, error] = std::from_chars(at, end, value);
    if (error != std::errc() || next == at) return false;
    at = next;
    if (last) return at == end;
    if (at == end || *at != ' ') return false;
    ++at;
    return true;
  };
  // Filled apart from `identity`, so that a line failing at its third field does not return the
  // first two.
  FileIdentity read;
  if (field(read.device, false) && field(read.inode, false) && field(read.size, false) &&
      field(read.modified, true)) {
    read.known = true;
    return read;
  }
  return identity;
}

// An unknown identity matches nothing. A file written to since then fails on size or time, even on
// the same inode.
bool IsSameFile(const FileIdentity& identity, const platform::FileInfo& info) {
  return identity.known && info.kind == platform::FileKind::Regular &&
         info.device == identity.device && info.inode == identity.inode &&
         info.size == identity.size && static_cast<int64_t>(info.modified) == identity.modified;
}

// The negated pair excludes the noted file itself; a different device or a different inode is
// enough, as inode numbers are unique only within one device.
bool LooksLikeCopy(const FileIdentity& identity, const platform::FileInfo& info) {
  return identity.known && info.kind == platform::FileKind::Regular &&
         !(info.device == identity.device && info.inode == identity.inode) &&
         info.size == identity.size && static_cast<int64_t>(info.modified) == identity.modified;
}

bool SameBytes(const std::string& a, const std::string& b) {
  uint32_t crcA = 0;
  uint32_t crcB = 0;
  // FileCrc32 returns a failure when it has one, so a file that cannot be read makes this false
  // and is never taken for a copy.
  return !platform::FileCrc32(a, crcA) && !platform::FileCrc32(b, crcB) && crcA == crcB;
}

bool HoldsNotedFile(const FileIdentity& noted, const std::string& source,
                    const std::string& place) {
  platform::FileInfo there = platform::GetFileInfo(place);
  if (IsSameFile(noted, there)) return true;
  if (!LooksLikeCopy(noted, there)) return false;
  // While the source is still the noted file, the bytes of both are compared, since another file
  // may share size and time. Once the source is gone or changed there is nothing left to compare
  // with, and size and time decide.
  return !IsSameFile(noted, platform::GetFileInfo(source)) || SameBytes(source, place);
}

bool SameDirectory(std::string_view a, std::string_view b) {
  // Equal text settles it without asking the host; otherwise aliases and other spellings are
  // resolved first.
  return a == b || HostDirectory(a) == HostDirectory(b);
}

std::vector<std::string> NoteDirectories(const RunPlaces& places) {
  return {places.hold, places.toss, places.safe, places.index};
}

bool InDirectories(std::string_view path, const std::vector<std::string>& directories) {
  std::string directory = platform::DosDirectoryPart(path);
  std::string_view name = path.substr(directory.size());
  // A path ending in its separator leaves an empty name, and "." and ".." name directories, so
  // none of them is a file a note may name.
  if (name.empty() || name == "." || name == "..") return false;
  std::string host = HostDirectory(directory);
  return std::any_of(directories.begin(), directories.end(), [&](const std::string& allowed) {
    return allowed == directory || HostDirectory(allowed) == host;
  });
}

size_t LinesAlreadyAtEnd(const std::vector<std::string>& lines,
                         const std::vector<std::string>& wanted) {
  // Tries the longest overlap first. With `lines` A B C and `wanted` B C D, k = 3 fails and k = 2
  // matches B C, so the result is 2 and only D is still to be appended.
  for (size_t k = std::min(lines.size(), wanted.size()); k > 0; --k)
    if (std::equal(wanted.begin(), wanted.begin() + static_cast<long>(k),
                   lines.end() - static_cast<long>(k)))
      return k;
  return 0;
}

}  // namespace skav
