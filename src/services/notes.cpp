// Notes of changes made of several steps, written through a scratch file and one atomic rename.
#include "services/notes.h"

#include <algorithm>

#include "services/run_context.h"
#include "services/system_log.h"

namespace skav {

namespace {

// The host directory of a DOS directory, without a trailing separator.
std::string HostDirectory(std::string_view dosDirectory) {
  // An empty directory means the current one, resolved as "."; the loop below strips trailing
  // slashes but keeps a lone "/", the root.
  std::string host = platform::ResolvePath(dosDirectory.empty() ? "." : dosDirectory).host;
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  return host;
}

// Writes the lines under a scratch name beside `path`, then renames them to it: replacing it, or
// only onto a free name.
platform::FileFailure WriteLinesAs(const std::string& path, const std::vector<std::string>& lines,
                                   bool replace) {
  platform::TextFile out;
  std::string scratch;
  if (platform::FileErrorCode code = platform::OpenScratchFile(out, path, scratch))
    return {code, "creating a scratch file for", path};
  for (const std::string& line : lines) {
    if (platform::FileErrorCode code = platform::WriteLine(out, line)) {
      // The scratch file is closed before it is deleted, and the results of both calls are
      // dropped: the caller gets the code of the write that failed.
      platform::Close(out);
      platform::DeleteFile(scratch);
      return {code, "writing", path};
    }
  }
  // Buffered lines may fail only on closing, so the close is checked before the rename; otherwise
  // a cut-off file could take the place of `path`.
  if (platform::FileErrorCode code = platform::Close(out)) {
    platform::DeleteFile(scratch);
    return {code, "closing", path};
  }
  platform::FileErrorCode code =
      replace ? platform::ReplaceFile(scratch, path) : platform::RenameFile(scratch, path);
  if (code != platform::kOk) {
    platform::DeleteFile(scratch);
    return {code, "renaming", path};
  }
  return {platform::kOk, "", path};
}

}  // namespace

platform::FileFailure WriteNote(const std::string& path, const std::vector<std::string>& lines) {
  return PutLinesInPlace(path, lines);
}

platform::FileFailure WriteNextNote(const std::string& path,
                                    const std::vector<std::string>& lines) {
  // From here until the rename no note stands at `path`, and a failure in between leaves none;
  // hence the step of the old note must be complete. A missing old note is accepted, as for the
  // first of a series.
  platform::FileErrorCode code = platform::DeleteFile(path);
  if (code != platform::kOk && code != platform::kFileNotFound) return {code, "deleting", path};
  return WriteLinesAs(path, lines, false);
}

platform::FileFailure PutLinesInPlace(const std::string& path,
                                      const std::vector<std::string>& lines) {
  return WriteLinesAs(path, lines, true);
}

Note ReadNote(const std::string& path) {
  Note note;
  platform::TextFile in;
  platform::FileErrorCode code = platform::OpenForReading(in, path);
  // A missing note comes back Absent, the default state, and is not reported.
  if (code == platform::kFileNotFound) return note;
  std::string line;
  if (code == platform::kOk) {
    while (platform::ReadLine(in, line)) note.lines.push_back(line);
    code = in.error;
    platform::Close(in);
    if (code == platform::kOk) {
      note.state = Note::State::Read;
      return note;
    }
  }
  // Reached after a failed open and after a read that broke off; lines read so far are cleared, so
  // that no caller follows half a note.
  ReportIgnoredNote(path, platform::ErrorText(code) + " reading it");
  note.state = Note::State::Unreadable;
  note.lines.clear();
  return note;
}

void DeleteNote(const std::string& path) {
  platform::FileErrorCode code = platform::DeleteFile(path);
  if (code != platform::kFileNotFound) platform::Must(code, "deleting", path);
}

void ReportIgnoredNote(std::string_view path, std::string_view reason) {
  std::string line = "Note " + std::string(path) + " not followed: " + std::string(reason);
  platform::SetColour(platform::kYellow);
  platform::PrintLine(line);
  platform::SetColour(platform::kGrey);
  WriteSystemLog(" " + line);
}

std::vector<std::string> NoteDirectories() {
  const RunSettings& s = ctx.settings;
  return {s.HOLD_DIR, s.TOSS_DIR, s.SAFE_DIR, s.INDEX_DIR};
}

std::string DirectoryOf(std::string_view path) {
  size_t last = path.find_last_of("\\/");
  if (last != std::string_view::npos) return std::string(path.substr(0, last + 1));
  if (path.size() >= 2 && path[1] == ':') return std::string(path.substr(0, 2));
  return {};
}

// Compares the directory part first as text and, failing that, as a resolved host path, so that
// two spellings of one directory match. A file in a subdirectory is refused, and so are "." and
// "..", which name directories.
bool InDirectories(std::string_view path, const std::vector<std::string>& directories) {
  std::string directory = DirectoryOf(path);
  std::string_view name = path.substr(directory.size());
  if (name.empty() || name == "." || name == "..") return false;
  std::string host = HostDirectory(directory);
  return std::any_of(directories.begin(), directories.end(), [&](const std::string& allowed) {
    return allowed == directory || HostDirectory(allowed) == host;
  });
}

size_t LinesAlreadyAtEnd(const std::vector<std::string>& lines,
                         const std::vector<std::string>& wanted) {
  // Tries the longest overlap first: with lines A, B, C and wanted B, C, D, k = 3 fails, k = 2
  // matches B, C, and only D is left to append. Starting at the smaller size keeps lines.end() - k
  // in range.
  for (size_t k = std::min(lines.size(), wanted.size()); k > 0; --k)
    if (std::equal(wanted.begin(), wanted.begin() + static_cast<long>(k),
                   lines.end() - static_cast<long>(k)))
      return k;
  return 0;
}

}  // namespace skav
