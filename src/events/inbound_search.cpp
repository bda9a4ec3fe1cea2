// SPDX-License-Identifier: GPL-2.0-or-later
// The inbound search: every directory named by a SEARCH_IN= line of the configuration file is
// listed, and the awaited names of RECEIVED.NOT whose files it holds are struck off. RECEIVED.NOT
// is read afresh before each directory, so each works on what the ones before it left.
#include <algorithm>

#include "config/config.h"
#include "events/events_internal.h"
#include "services/listing.h"
#include "services/text.h"

namespace skav {

using platform::Must;

namespace {

constexpr size_t kNameColumns = 12;
const std::string kSearchKey = "SEARCH_IN=";
const std::string kMarker = "THISISIT";

// The configuration file is only read here: it is created (empty) only when it is missing, so
// that a read-only configuration file does no harm.
void MakeSureConfigurationExists() {
  if (!platform::FileExists(Settings().ConfigPath)) MakeSureExists(Settings().ConfigPath);
}

// The file names of a listing, one after another in the print zones, wrapping at the screen's
// edge.
void ShowListedNames(const std::vector<std::string>& listing) {
  bool first = true;
  for (const std::string& line : listing) {
    std::string name = UpperCase(line.substr(0, kNameColumns));
    if (first) {
      platform::Print(name);
    } else {
      platform::PrintAtNextZone(name);
    }
    first = false;
  }
}

// Lists the directory of one search line, under its screen lines.
std::vector<std::string> ListSearchDirectory(const std::string& searchLine) {
  platform::PrintLine();
  platform::PrintLine();
  platform::PrintLine(searchLine);
  platform::PrintLine();
  RunListingDir(Settings().INDEX_DIR, SearchDirectory(searchLine) + "\\*.*");
  return BuildDirListing(Settings().DirLayout, Settings().INDEX_DIR);
}

}  // namespace

std::string SearchLineOf(std::string_view configLine) {
  std::string line = UpperCase(configLine);
  std::erase(line, ' ');
  if (line.ends_with('\\')) line.pop_back();
  return line.starts_with(kSearchKey) ? line : std::string();
}

std::string SearchDirectory(std::string_view searchLine) {
  return std::string(searchLine.substr(searchLine.find('=') + 1));
}

std::vector<std::string> ReadSearchLines() {
  MakeSureConfigurationExists();
  std::vector<std::string> searchLines;
  platform::TextFile config;
  Must(platform::OpenForReading(config, Settings().ConfigPath));
  std::string line;
  while (platform::ReadLine(config, line))
    if (std::string searchLine = SearchLineOf(line); !searchLine.empty())
      searchLines.push_back(std::move(searchLine));
  Must(config.error, "reading", Settings().ConfigPath);
  platform::Close(config);
  return searchLines;
}

bool StrikesOff(std::string_view listingLine, std::string_view name) {
  if (Contains(name, kMarker)) return true;
  return !name.empty() && Contains(listingLine.substr(0, kNameColumns), name);
}

void StrikeOffArrived(std::vector<std::string>& names, const std::vector<std::string>& listing) {
  if (listing.empty()) return;
  std::erase_if(names, [&](const std::string& name) {
    return std::any_of(listing.begin(), listing.end(),
                       [&](const std::string& line) { return StrikesOff(line, name); });
  });
}

void SearchInbound() {
  const std::vector<std::string> searchLines = ReadSearchLines();
  if (searchLines.empty()) return;
  platform::PrintLine("Processing " + ReceivedNotPath());
  platform::PrintLine("Searching all known inbound directories");
  if (ReadAwaitedNames().empty()) return;
  const std::string scratchListing = ListingPath(Settings().INDEX_DIR);
  for (const std::string& searchLine : searchLines) {
    if (platform::PendingSignal() != 0) return;  // a stop: RECEIVED.NOT is whole as written
    std::vector<std::string> listing = ListSearchDirectory(searchLine);
    std::vector<std::string> names = ReadAwaitedNames();
    if (names.empty()) {
      // The shutdown removes the scratch listing.
      DeleteMaybeMissing(ReceivedNotPath());
      return;
    }
    ShowListedNames(listing);
    StrikeOffArrived(names, listing);
    Must(platform::DeleteFile(scratchListing));
    WriteAwaitedNames(names);
  }
}

}  // namespace skav
