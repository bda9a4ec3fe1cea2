// SPDX-License-Identifier: GPL-2.0-or-later
// The program's own files: the configuration file it read, the index and its backup, the logs,
// the semaphores, the listing and other working files, the upload list and its copy, the receipt
// lists, the alarm and posting messages and the notes. Whatever directory the inbound or the
// hold directory names, none of them is ever handled as a file that arrived there: a pass leaves
// each where it is and says so once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "services/run_places.h"

namespace skav {

// The names of the own files that lie in the directories of the settings, each spelled here
// alone: the code that writes a file and the look for own files use the same name.
inline constexpr char kIndexScratchName[] = "XSKAVIDX.TMP";      // beside the index
inline constexpr char kHostNameFileExtension[] = ".LFN";         // beside the index
inline constexpr char kBackupIndexName[] = "BACKUP.IDX";         // INDEX_DIR, like those below
inline constexpr char kBackupNoteName[] = "BACKUP.OWN";
inline constexpr char kNoteScratchName[] = "XBACKUP.TMP";
inline constexpr char kListingName[] = "ASKAVDIR.TMP";
inline constexpr char kListingScratchName[] = "XSKAVDIR.TMP";
inline constexpr char kUploadCopyName[] = "S-UPLD.TMP";
inline constexpr char kReceivedNotName[] = "RECEIVED.NOT";
inline constexpr char kFreqThemNowName[] = "FREQTHEM.NOW";
inline constexpr char kSafeAlarmName[] = "S-ALARM.MSG";
inline constexpr char kPostingMessageName[] = "STIC.MSG";
inline constexpr char kRecordNoteName[] = "SKAVDUP.NOT";      // read after an upgrade
inline constexpr char kRecordJournalName[] = "SKAVDUP.JNL";
inline constexpr char kRotationNoteName[] = "SKAVUPL.NOT";
inline constexpr char kPairNoteName[] = "SKAVTIC.NOT";
inline constexpr char kCopiesNoteName[] = "SKAVMOV.NOT";
inline constexpr char kMessageNoteName[] = "SKAVMSG.NOT";
inline constexpr char kAlarmNoteName[] = "SKAVALM.NOT";
inline constexpr char kBusySemaphoreName[] = "SKAV.BSY";          // SEM_DIR
inline constexpr char kBbsStartName[] = "RUNBBS.NOW";             // SEM_DIR

struct OwnFile {
  std::string what;        // "configuration file"
  std::string dosName;     // the name DIR lists it under in the pass's directory; empty: elsewhere
  bool exists = false;     // with device and inode: the file itself, wherever a path reaches it
  uint64_t device = 0;
  uint64_t inode = 0;
};

// The host-name file of an index: beside it, its name with the extension ".LFN" (SKAV.IDX has
// SKAV.LFN), so that each index keeps the host names of its own records.
std::string HostNameFilePath(const std::string& index);

// The own files as they are now, for a pass over the DOS directory `directory` (ending in a
// separator; empty for the current directory). Found once, after the pass's listing.
std::vector<OwnFile> FindOwnFiles(const RunPlaces& places, std::string_view directory);

// What own file `name` (as DIR lists it) in `directory` is: by name in that directory, or as the
// same file on disk (another spelling of the path, a hard link). Empty when it is none.
// `seen` is the file as the caller just looked at it, if it did (exists false: looked at here).
std::string OwnFileWhat(const std::vector<OwnFile>& own, std::string_view directory,
                        std::string_view name, const platform::FileInfo& seen = {});

// The message of a file left alone as an own file: "SKAV.CFG is SKAV's own configuration file".
std::string OwnFileText(std::string_view name, std::string_view what);

}  // namespace skav
