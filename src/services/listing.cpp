// BuildDirListing: the raw DIR output is moved aside to "XSKAVDIR.TMP", converted line by line
// into "ASKAVDIR.TMP", read back, sorted, and written again as the listing.
#include "services/listing.h"

#include <algorithm>

#include "platform/platform.h"
#include "services/run_context.h"
#include "services/text.h"

namespace skav {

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
    if (std::optional<std::string> listingLine = ListingLineFor(line, ctx.settings.DirLayout))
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

// The listing into its file.
void WriteListing(const std::vector<std::string>& listing, const std::string& path) {
  Must(platform::DeleteFile(path), "deleting", path);
  platform::TextFile out;
  Must(platform::OpenForWriting(out, path), "opening", path);
  for (const std::string& line : listing) Must(platform::WriteLine(out, line), "writing", path);
  Must(platform::Close(out), "closing", path);
}

}  // namespace

std::string ListingPath() { return ctx.settings.INDEX_DIR + "ASKAVDIR.TMP"; }

void RunListingDir(std::string_view what) {
  platform::RunCommand("DIR " + std::string(what) + " > " + ListingPath());
}

std::vector<std::string> BuildDirListing() {
  const std::string listing = ListingPath();
  const std::string scratch = ctx.settings.INDEX_DIR + "XSKAVDIR.TMP";
  DeleteIfPresent(scratch);
  Must(platform::RenameFile(listing, scratch), "renaming", listing);
  ConvertDirOutput(scratch, listing);
  Must(platform::DeleteFile(scratch), "deleting", scratch);
  std::vector<std::string> lines = ReadListingLines(listing);
  ShellSortListing(lines);
  if (lines.size() > static_cast<size_t>(kListingSlots)) lines.resize(kListingSlots);
  WriteListing(lines, listing);
  return lines;
}

}  // namespace skav
