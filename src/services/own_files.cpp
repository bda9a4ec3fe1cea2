// SPDX-License-Identifier: GPL-2.0-or-later
// The own files of a run, found from its settings, and the test of a listed file against them.
#include "services/own_files.h"

#include <utility>

#include "platform/platform.h"
#include "services/text.h"

namespace skav {

namespace {

// The directory itself, whatever the spelling of its path ("" is the current directory).
platform::FileInfo DirectoryInfo(std::string_view directory) {
  // The appended "." makes the path name the directory's own entry: "C:\IN\" is looked up as
  // "C:\IN\.". FindOwnFiles can then compare two directories as files on disk instead of comparing
  // their spellings.
  return platform::GetFileInfo(directory.empty() ? std::string(".") : std::string(directory) + ".");
}

// Pairs each path with the words that messages use for it. The order matters when two settings
// reach one file, because OwnFileWhat returns the first match, so the earlier description wins.
// The directory settings are joined to the names as they stand, so they must already end in a
// separator.
std::vector<std::pair<std::string, std::string>> OwnPaths(const RunPlaces& s) {
  const std::string& index = s.index;
  return {
      {s.configPath, "configuration file"},
      {s.indexFile, "duplicate index"},
      {platform::DosDirectoryPart(s.indexFile) + kIndexScratchName, "working copy of the index"},
      {HostNameFilePath(s.indexFile), "host-name file of the index"},
      {index + kBackupIndexName, "backup index"},
      {index + kBackupNoteName, "note on the backup index"},
      {index + kNoteScratchName, "working copy of a note"},
      {s.systemLog, "system log"},
      {s.movLog, "MOV log"},
      {s.uploadLog, "upload master log"},
      {s.sem + kBusySemaphoreName, "busy semaphore"},
      {s.sem + kBbsStartName, "BBS start semaphore"},
      {index + kListingName, "directory listing"},
      {index + kListingScratchName, "working copy of the listing"},
      {s.uploadList, "upload list"},
      {index + kUploadCopyName, "copy of the upload list"},
      {index + kReceivedNotName, "list of files awaited"},
      {index + kFreqThemNowName, "list of files requested"},
      {index + kSafeAlarmName, "safe-directory alarm"},
      {index + kPostingMessageName, "posting message"},
      {index + kRecordNoteName, "note of a record on its way"},
      {index + kRecordJournalName, "journal of the records on their way"},
      {index + kRotationNoteName, "note of an upload list's rotation"},
      {index + kPairNoteName, "note of a TIC pair on its way"},
      {index + kCopiesNoteName, "note of copies whose sources are still to go"},
      {index + kMessageNoteName, "note of an unfinished posting message"},
      {index + kAlarmNoteName, "note of a safe-directory alarm"},
  };
}

}  // namespace

std::string HostNameFilePath(const std::string& index) {
  // A dot before the name belongs to a directory and must not be cut at. In "C:\SKAV.DIR\INDEX"
  // the name starts at 12 and the last dot is at 7, so the extension is appended to the whole
  // path; "C:\SKAV.IDX" is cut at its dot and gives "C:\SKAV.LFN".
  size_t nameStart = platform::DosDirectoryPart(index).size();
  size_t dot = index.rfind('.');
  if (dot == std::string::npos || dot < nameStart) return index + kHostNameFileExtension;
  return index.substr(0, dot) + kHostNameFileExtension;
}

std::vector<OwnFile> FindOwnFiles(const RunPlaces& places, std::string_view directory) {
  platform::FileInfo listed = DirectoryInfo(directory);
  std::vector<OwnFile> own;
  for (const auto& [path, what] : OwnPaths(places)) {
    // A setting left empty, or one that ends in a separator, names no file and gets no entry.
    if (path.empty() || platform::DosNamePart(path).empty()) continue;
    OwnFile file;
    file.what = what;
    platform::FileInfo info = platform::GetFileInfo(path);
    // A file that is missing now is still entered, so that it is known by name if it appears later
    // in the pass.
    file.exists = info.exists;
    file.device = info.device;
    file.inode = info.inode;
    // The name is filled in only for files of the listed directory. Elsewhere it stays empty, and
    // a file that merely has the same name as an own file is not taken for one.
    if (platform::SameFile(DirectoryInfo(platform::DosDirectoryPart(path)), listed)) {
      std::string dosName = info.exists ? platform::DosName(path) : std::string();
      file.dosName = dosName.empty() ? UpperCase(platform::DosNamePart(path)) : dosName;
    }
    own.push_back(std::move(file));
  }
  return own;
}

std::string OwnFileWhat(const std::vector<OwnFile>& own, std::string_view directory,
                        std::string_view name, const platform::FileInfo& seen) {
  // The name is tried first because it needs no look at the disk. The comparison is exact, so
  // `name` must be spelled as the listing spells it.
  for (const OwnFile& file : own)
    if (!file.dosName.empty() && file.dosName == name) return file.what;
  platform::FileInfo info =
      seen.exists ? seen : platform::GetFileInfo(std::string(directory) + std::string(name));
  // An inode number is unique only within its device, so both must agree. The numbers of a file
  // that does not exist identify nothing, hence the two tests of `exists`.
  for (const OwnFile& file : own)
    if (file.exists && info.exists && file.device == info.device && file.inode == info.inode)
      return file.what;
  return "";
}

std::string OwnFileText(std::string_view name, std::string_view what) {
  return std::string(name) + " is SKAV's own " + std::string(what);
}

}  // namespace skav
