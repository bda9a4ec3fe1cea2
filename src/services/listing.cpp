// SPDX-License-Identifier: GPL-2.0-or-later
// BuildDirListing: the raw DIR output is moved aside to "XSKAVDIR.TMP" and converted line by
// line; the lines are sorted and written to "ASKAVDIR.TMP" as the listing.
#include "services/listing.h"

#include <algorithm>

#include "platform/platform.h"
#include "services/own_files.h"
#include "services/system_log.h"
#include "services/text.h"

namespace skav {

namespace {

using platform::Must;

void DeleteIfPresent(const std::string& path) {
  if (platform::FileExists(path)) Must(platform::DeleteFile(path));
}

// Every DIR line that is a file line of the layout in force, as its listing line, upper-cased
// (empty ones left out).
std::vector<std::string> ConvertDirOutput(const std::string& from, std::string_view layout) {
  std::vector<std::string> lines;
  platform::TextFile in;
  Must(platform::OpenForReading(in, from));
  std::string line;
  while (platform::ReadLine(in, line)) {
    std::optional<std::string> listingLine = ListingLineFor(line, layout);
    if (!listingLine || listingLine->empty()) continue;
    UpperCaseInPlace(*listingLine);
    lines.push_back(std::move(*listingLine));
  }
  Must(in.error, "reading", from);
  platform::Close(in);
  return lines;
}

// The listing into its file (the DIR output has just been moved away from that name).
void WriteListing(const std::vector<std::string>& listing, const std::string& path) {
  DeleteIfPresent(path);
  platform::TextFile out;
  Must(platform::OpenForWriting(out, path));
  for (const std::string& line : listing) Must(platform::WriteLine(out, line));
  Must(platform::Close(out));
}

}  // namespace

std::string ListingPath(std::string_view indexDir) {
  return std::string(indexDir) + kListingName;
}

void RunListingDir(std::string_view indexDir, std::string_view what) {
  platform::RunCommand("DIR " + std::string(what) + " > " + ListingPath(indexDir));
}

void ReportLeftForLater(long long count) {
  if (count == 0) return;
  std::string text = std::to_string(count) + " File(s) left for the next run (" +
                     std::to_string(kListingSlots) + " at most per run)";
  platform::PrintLine(text);
  WriteSystemLog(" " + text);
}

std::vector<std::string> BuildDirListing(std::string_view layout, std::string_view indexDir,
                                         long long* leftForLater) {
  const std::string listing = ListingPath(indexDir);
  const std::string scratch = std::string(indexDir) + kListingScratchName;
  DeleteIfPresent(scratch);
  Must(platform::RenameFile(listing, scratch));
  std::vector<std::string> lines = ConvertDirOutput(scratch, layout);
  Must(platform::DeleteFile(scratch));
  ShellSortListing(lines);
  long long left = std::max(0LL, static_cast<long long>(lines.size()) - kListingSlots);
  if (leftForLater) *leftForLater = left;
  if (left > 0) lines.resize(kListingSlots);
  WriteListing(lines, listing);
  return lines;
}

}  // namespace skav
