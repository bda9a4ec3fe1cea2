// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/file_idioms.h"

#include "platform/platform.h"

namespace skav {

using platform::Must;

// Appending leaves the content of an existing file as it is.
void MakeSureExists(std::string_view path) {
  platform::TextFile file;
  Must(platform::OpenForAppending(file, path));
  Must(platform::Close(file));
}

// Creating the file first means that the deletion finds one, so a missing file does not end the
// run.
void DeleteMaybeMissing(std::string_view path) {
  MakeSureExists(path);
  Must(platform::DeleteFile(path));
}

std::vector<std::string> ReadTextLines(std::string_view path) {
  std::vector<std::string> lines;
  platform::TextFile file;
  Must(platform::OpenForReading(file, path));
  std::string line;
  while (platform::ReadLine(file, line)) lines.push_back(line);
  // The loop also stops on a read error; this check keeps a partly read file from passing as
  // whole.
  Must(file.error, "reading", path);
  platform::Close(file);
  return lines;
}

}  // namespace skav
