// BuildDirListing: the raw DIR output is moved aside to "XSKAVDIR.TMP", converted line by line
// into "ASKAVDIR.TMP", read back, sorted, and written again as the listing.
#include <algorithm>

#include "config/config.h"
#include "platform/platform.h"
#include "services/listing.h"
#include "services/text.h"

namespace skav {

std::array<std::string, kListingSlots + 1> ListingTable;
int ListingCount = 0;

namespace {

using platform::Must;

void DeleteIfPresent(const std::string& path) {
  if (platform::FileExists(path)) Must(platform::DeleteFile(path), "deleting", path);
}

// Every DIR line that is a file line of the layout in force, as its listing line.
void ConvertDirOutput(const std::string& from, const std::string& to) {
  platform::TextFile in;
  platform::TextFile out;
  Must(platform::OpenForReading(in, from), "opening", from);
  Must(platform::OpenForWriting(out, to), "opening", to);
  std::string line;
  while (platform::ReadLine(in, line))
    if (std::optional<std::string> listingLine = ListingLineFor(line, settings.DirLayout))
      Must(platform::WriteLine(out, *listingLine), "writing", to);
  Must(in.error, "reading", from);
  platform::Close(in);
  Must(platform::Close(out), "closing", to);
}

// The converted lines, read back: every line that is not empty, upper-cased.
std::vector<std::string> ReadListingLines(const std::string& path) {
  std::vector<std::string> lines;
  platform::TextFile in;
  Must(platform::OpenForReading(in, path), "opening", path);
  std::string line;
  while (platform::ReadLine(in, line))
    if (!line.empty()) lines.push_back(UpperCase(line));
  Must(in.error, "reading", path);
  platform::Close(in);
  return lines;
}

// The first 500 sorted lines into the slots and the file.
void WriteListing(const std::vector<std::string>& sorted, const std::string& path) {
  size_t count = std::min(sorted.size(), static_cast<size_t>(kListingSlots));
  std::copy_n(sorted.begin(), count, ListingTable.begin() + 1);
  Must(platform::DeleteFile(path), "deleting", path);
  platform::TextFile out;
  Must(platform::OpenForWriting(out, path), "opening", path);
  ListingCount = 0;
  for (int k = 1; k <= kListingSlots; ++k) {
    if (ListingTable[k].empty()) continue;
    Must(platform::WriteLine(out, ListingTable[k]), "writing", path);
    ++ListingCount;
  }
  Must(platform::Close(out), "closing", path);
}

}  // namespace

void BuildDirListing() {
  const std::string listing = settings.INDEX_DIR + "ASKAVDIR.TMP";
  const std::string scratch = settings.INDEX_DIR + "XSKAVDIR.TMP";
  DeleteIfPresent(scratch);
  Must(platform::RenameFile(listing, scratch), "renaming", listing);
  ConvertDirOutput(scratch, listing);
  Must(platform::DeleteFile(scratch), "deleting", scratch);
  for (std::string& slot : ListingTable) slot.clear();
  std::vector<std::string> lines = ReadListingLines(listing);
  ShellSortListing(lines);
  WriteListing(lines, listing);
}

}  // namespace skav
