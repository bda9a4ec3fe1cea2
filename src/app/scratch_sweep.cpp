// The scratch files that killed runs left behind: a run that holds the busy semaphore removes
// those of runs that are gone from every directory its command works in, each with its line.
#include <algorithm>

#include "app/app.h"
#include "platform/platform.h"
#include "services/system_log.h"

namespace skav {

namespace {

// The directories the command writes scratch files into: its own, the index's, the
// semaphore's and the current one (the version check's); an unset one is the current one.
std::vector<std::string> ScratchDirectories() {
  const KeySettings& s = ctx.settings;
  std::vector<std::string> directories = {"", s.HOLD_DIR, s.SAFE_DIR, s.INDEX_DIR, s.SEM_DIR};
  if (ctx.command.word == "DUP") {
    directories.push_back(s.SATELITE_IN);
    size_t end = s.IndexFile.find_last_of("\\/:");
    if (end != std::string::npos) directories.push_back(s.IndexFile.substr(0, end + 1));
  } else {
    directories.push_back(s.TOSS_DIR);
  }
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
