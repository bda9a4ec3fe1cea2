// SPDX-License-Identifier: GPL-2.0-or-later
// The own files of a run, found from its settings, and the test of a listed file against them.
#include "services/own_files.h"

#include <utility>

#include "platform/platform.h"
#include "services/text.h"

namespace skav {

namespace {

// The directory part of a DOS path, up to and including its last separator or drive colon.
std::string DirectoryOf(std::string_view path) {
  size_t end = path.find_last_of("\\/:");
  return end == std::string_view::npos ? std::string() : std::string(path.substr(0, end + 1));
}

std::string LastComponent(std::string_view path) {
  size_t end = path.find_last_of("\\/:");
  return std::string(end == std::string_view::npos ? path : path.substr(end + 1));
}

// The directory itself, whatever the spelling of its path ("" is the current directory).
platform::FileInfo DirectoryInfo(std::string_view directory) {
  return platform::GetFileInfo(directory.empty() ? std::string(".") : std::string(directory) + ".");
}

bool SameFile(const platform::FileInfo& a, const platform::FileInfo& b) {
  return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

std::vector<std::pair<std::string, std::string>> OwnPaths(const RunPlaces& s) {
  const std::string& index = s.index;
  return {
      {s.configPath, "configuration file"},
      {s.indexFile, "duplicate index"},
      {DirectoryOf(s.indexFile) + "XSKAVIDX.TMP", "working copy of the index"},
      {HostNameFilePath(s.indexFile), "host-name file of the index"},
      {index + "BACKUP.IDX", "backup index"},
      {index + "BACKUP.OWN", "note on the backup index"},
      {index + "XBACKUP.TMP", "working copy of a note"},
      {s.systemLog, "system log"},
      {s.movLog, "MOV log"},
      {s.uploadLog, "upload master log"},
      {s.sem + "SKAV.BSY", "busy semaphore"},
      {s.sem + "RUNBBS.NOW", "BBS start semaphore"},
      {index + "ASKAVDIR.TMP", "directory listing"},
      {index + "XSKAVDIR.TMP", "working copy of the listing"},
      {s.uploadList, "upload list"},
      {index + "S-UPLD.TMP", "copy of the upload list"},
      {index + "RECEIVED.NOT", "list of files awaited"},
      {index + "FREQTHEM.NOW", "list of files requested"},
      {index + "S-ALARM.MSG", "safe-directory alarm"},
      {index + "STIC.MSG", "posting message"},
      {index + "SKAVDUP.NOT", "note of a record on its way"},
      {index + "SKAVUPL.NOT", "note of an upload list's rotation"},
      {index + "SKAVTIC.NOT", "note of a TIC pair on its way"},
      {index + "SKAVMSG.NOT", "note of an unfinished posting message"},
      {index + "SKAVALM.NOT", "note of a safe-directory alarm"},
  };
}

}  // namespace

std::string HostNameFilePath(const std::string& index) {
  size_t last = index.find_last_of("\\/:");
  size_t dot = index.rfind('.');
  if (dot == std::string::npos || (last != std::string::npos && dot < last)) return index + ".LFN";
  return index.substr(0, dot) + ".LFN";
}

std::vector<OwnFile> FindOwnFiles(const RunPlaces& places, std::string_view directory) {
  platform::FileInfo listed = DirectoryInfo(directory);
  std::vector<OwnFile> own;
  for (const auto& [path, what] : OwnPaths(places)) {
    if (path.empty() || LastComponent(path).empty()) continue;
    OwnFile file;
    file.what = what;
    platform::FileInfo info = platform::GetFileInfo(path);
    file.exists = info.exists;
    file.device = info.device;
    file.inode = info.inode;
    if (SameFile(DirectoryInfo(DirectoryOf(path)), listed)) {
      std::string dosName = info.exists ? platform::DosName(path) : std::string();
      file.dosName = dosName.empty() ? UpperCase(LastComponent(path)) : dosName;
    }
    own.push_back(std::move(file));
  }
  return own;
}

std::string OwnFileWhat(const std::vector<OwnFile>& own, std::string_view directory,
                        std::string_view name, const platform::FileInfo& seen) {
  for (const OwnFile& file : own)
    if (!file.dosName.empty() && file.dosName == name) return file.what;
  platform::FileInfo info =
      seen.exists ? seen : platform::GetFileInfo(std::string(directory) + std::string(name));
  for (const OwnFile& file : own)
    if (file.exists && info.exists && file.device == info.device && file.inode == info.inode)
      return file.what;
  return "";
}

std::string OwnFileText(std::string_view name, std::string_view what) {
  return std::string(name) + " is SKAV's own " + std::string(what);
}

}  // namespace skav
