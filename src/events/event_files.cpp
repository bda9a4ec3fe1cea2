// SPDX-License-Identifier: GPL-2.0-or-later
// The file idioms of the mail and upload events: files that may be missing are made sure of
// before use, and RECEIVED.NOT is rewritten in one step so that no awaited name is ever lost.
#include "config/config.h"
#include "events/events_internal.h"
#include "services/own_files.h"
#include "services/text.h"

namespace skav {

using platform::Must;

long CountNonEmptyLines(std::string_view path) {
  long count = 0;
  platform::TextFile file;
  Must(platform::OpenForReading(file, path));
  std::string line;
  while (platform::ReadLine(file, line))
    if (!line.empty()) ++count;
  Must(file.error, "reading", path);
  platform::Close(file);
  return count;
}

void ReplaceWithLines(std::string_view path, const std::vector<std::string>& lines) {
  // The scratch file is the run's own, created exclusively beside the file it becomes.
  std::string scratch;
  platform::TextFile file;
  Must(platform::OpenScratchFile(file, path, scratch));
  for (const std::string& line : lines) Must(platform::WriteLine(file, line));
  Must(platform::Close(file));
  Must(platform::CommitFile(scratch, path));
}

std::string ReceivedNotPath() { return Settings().INDEX_DIR + kReceivedNotName; }

std::string FreqThemNowPath() { return Settings().INDEX_DIR + kFreqThemNowName; }

std::vector<std::string> ReadAwaitedNames() {
  const std::string path = ReceivedNotPath();
  MakeSureExists(path);
  std::vector<std::string> names;
  for (std::string& line : ReadTextLines(path))
    if (!line.empty()) names.push_back(UpperCase(line));
  return names;
}

void WriteAwaitedNames(const std::vector<std::string>& names) {
  const std::string path = ReceivedNotPath();
  if (names.empty()) {
    DeleteMaybeMissing(path);
    return;
  }
  ReplaceWithLines(path, names);
}

}  // namespace skav
