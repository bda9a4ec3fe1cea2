// SPDX-License-Identifier: GPL-2.0-or-later
// Announced releases. Infopacks, nodelists and weekly lists come again under the same name, often
// within the purge age; the TIC file that comes with such a release says so with a Replaces line.
// A file known by name with another size, date or time goes on as a new file only when a TIC file
// of the same inbound names it, its Size and Crc lines fit the arriving file, and one of its
// Replaces masks matches the name. Anything less leaves it a changed file: the diversion and its
// alarm are the guard against a file swapped in silence.
#include <algorithm>
#include <optional>

#include "config/config.h"
#include "dup/dup_internal.h"
#include "services/host_names.h"
#include "services/system_log.h"
#include "services/text.h"
#include "services/tic_values.h"

namespace skav {

namespace {

constexpr size_t kLongestTicFile = 64 * 1024;  // no ticker writes more; the rest is not read

// The lines of a TIC file that announce a release.
struct Announcement {
  std::vector<std::string> names;  // FILE, LFILE and FULLNAME values, upper-cased
  std::optional<std::string> size;
  std::optional<std::string> crc;
  std::vector<std::string> replaces;
};

std::string Trimmed(std::string_view text) {
  constexpr std::string_view kAround = " \t\r";
  size_t first = text.find_first_not_of(kAround);
  if (first == std::string_view::npos) return std::string();
  return std::string(text.substr(first, text.find_last_not_of(kAround) - first + 1));
}

// The value after a keyword and its blank, when the upper-cased line starts with them.
std::optional<std::string> Value(const std::string& line, std::string_view keyword) {
  if (line.size() <= keyword.size() || !line.starts_with(keyword) || line[keyword.size()] != ' ')
    return std::nullopt;
  return Trimmed(std::string_view(line).substr(keyword.size() + 1));
}

// The TIC files that may announce a release: those of the inbound listing, still there or
// passed on to HOLD_DIR by this pass, and those waiting in HOLD_DIR, among them one that a
// killed run passed on before the file it names. Looked for once, at the first changed file.
std::vector<std::string> AnnouncingTicPaths(DupRun& run) {
  if (!run.holdTicsRead) {
    run.holdTicsRead = true;
    run.holdTicNames = platform::DosNamesMatching(Settings().HOLD_DIR, "*.TIC");
    std::sort(run.holdTicNames.begin(), run.holdTicNames.end());
  }
  std::vector<std::string> paths;
  for (const std::string& ticName : run.ticNames)
    for (const std::string* directory : {&Settings().SATELITE_IN, &Settings().HOLD_DIR}) {
      std::string path = *directory + ticName;
      if (platform::GetFileInfo(path).kind != platform::FileKind::Regular) continue;
      paths.push_back(path);
      break;
    }
  for (const std::string& ticName : run.holdTicNames) {
    std::string path = Settings().HOLD_DIR + ticName;
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
  }
  return paths;
}

Announcement ReadAnnouncement(const std::string& path) {
  Announcement found;
  platform::TextFile file;
  if (platform::OpenForReading(file, path)) return found;
  std::string line;
  for (size_t read = 0; platform::ReadLine(file, line) && read <= kLongestTicFile;) {
    read += line.size() + 2;
    std::string upper = UpperCase(line);
    for (std::string_view keyword : {"FILE", "LFILE", "FULLNAME"})
      if (std::optional<std::string> name = Value(upper, keyword)) found.names.push_back(*name);
    if (std::optional<std::string> size = Value(upper, "SIZE")) found.size = size;
    if (std::optional<std::string> crc = Value(upper, "CRC")) found.crc = crc;
    if (std::optional<std::string> mask = Value(upper, "REPLACES"))
      found.replaces.push_back(*mask);
  }
  platform::Close(file);
  return found;
}

// The arriving file: its DOS name, its host name behind an alias (empty when none), and its
// CRC-32, read once when a TIC file's size fits.
struct Arriving {
  std::string name;
  std::string hostName;
  std::optional<uint32_t> crc;
};

bool Named(const Announcement& tic, const Arriving& file) {
  for (const std::string& named : tic.names)
    if (named == file.name || (!file.hostName.empty() && named == UpperCase(file.hostName)))
      return true;
  return false;
}

// Both lines must be there and fit: a name alone proves nothing.
bool SizeAndCrcFit(const Announcement& tic, Arriving& file) {
  uint64_t size = 0;
  uint32_t crc = 0;
  if (!tic.size || !tic.crc || !ParseTicSize(*tic.size, size) || !ParseTicCrc(*tic.crc, crc))
    return false;
  const std::string path = Settings().SATELITE_IN + file.name;
  if (platform::GetFileInfo(path).size != size) return false;
  if (!file.crc) {
    uint32_t found = 0;
    if (platform::FileCrc32(path, found)) return false;
    file.crc = found;
  }
  return *file.crc == crc;
}

// The first Replaces mask that matches the file; masks that are none are named in the log.
std::optional<std::string> ReplacingMask(const Announcement& tic, const std::string& ticName,
                                         const Arriving& file) {
  for (const std::string& mask : tic.replaces) {
    if (!IsDosFileMask(mask)) {
      WriteSystemLog("  ? Replaces \"" + ShownHostName(mask.substr(0, 40)) + "\" of " + ticName +
                     " ignored: no DOS file mask");
      continue;
    }
    if (MatchesDosMask(mask, file.name) ||
        (!file.hostName.empty() && MatchesDosMask(mask, file.hostName)))
      return mask;
  }
  return std::nullopt;
}

}  // namespace

bool AnnouncedRelease(DupRun& run, const std::string& name) {
  Arriving file{name, platform::AliasedHostName(Settings().SATELITE_IN + name), std::nullopt};
  for (const std::string& path : AnnouncingTicPaths(run)) {
    const std::string ticName = platform::DosNamePart(path);
    Announcement tic = ReadAnnouncement(path);
    if (!Named(tic, file)) continue;
    std::optional<std::string> mask = ReplacingMask(tic, ticName, file);
    if (!mask || !SizeAndCrcFit(tic, file)) continue;
    WriteSystemLog("  + " + name + " is a release announced by " + ticName + " (Replaces " +
                   *mask + ")");
    return true;
  }
  return false;
}

}  // namespace skav
