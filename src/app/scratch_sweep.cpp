// SPDX-License-Identifier: GPL-2.0-or-later
// The scratch files that killed runs left behind: a run that holds the busy semaphore removes
// those of runs that are gone from every directory it works in, each with its line.
#include <algorithm>

#include "app/app_internal.h"
#include "config/config.h"
#include "platform/platform.h"
#include "services/notes.h"
#include "services/system_log.h"

namespace skav {

namespace {

// The directories a run writes scratch files into: those its start-up checks write their test
// files in (every command checks them all), the index's, and the current one (the version
// check's); an unset one is the current one.
std::vector<std::string> ScratchDirectories() {
  const RunSettings& s = Settings();
  std::vector<std::string> directories = {
      "",          s.SATELITE_IN, s.HOLD_DIR, s.TOSS_DIR,
      s.SAFE_DIR,  s.INDEX_DIR,   s.SEM_DIR,  s.UNK_DIR,
      platform::DosDirectoryPart(s.UPLD_FILE), platform::DosDirectoryPart(s.IndexFile)};
  std::vector<std::string> distinct;
  for (std::string& directory : directories)
    if (std::find(distinct.begin(), distinct.end(), directory) == distinct.end())
      distinct.push_back(std::move(directory));
  return distinct;
}

}  // namespace

void RemoveScratchOfGoneRuns() {
  for (const std::string& directory : ScratchDirectories())
    for (const std::string& removed : platform::RemoveGoneRunsScratch(directory))
      WriteSystemLog(" Scratch file " + removed + " of a run that is gone removed.");
}

}  // namespace skav
