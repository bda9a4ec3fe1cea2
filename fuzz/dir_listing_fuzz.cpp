// SPDX-License-Identifier: GPL-2.0-or-later
// BuildDirListing over any DIR output, in each of the four layouts: the input is the raw output
// in INDEX_DIR "ASKAVDIR.TMP". Every file operation works on the fuzzer's own scratch directory,
// so none may fail: an unguarded failure escapes as a finding.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "services/listing.h"

namespace skav {
namespace {

// The listing lines of the input, one line at a time, read with the program's own line rules
// from a copy of the input.
std::vector<std::string> AcceptedLines(const fuzz::InputRun& run, std::string_view input,
                                       std::string_view layout) {
  run.WriteFile("IDX/INPUT.TMP", input);
  std::vector<std::string> lines;
  platform::TextFile file;
  fuzz::Require(!platform::OpenForReading(file, "C:\\IDX\\INPUT.TMP"),
                "opening the copy of the input");
  std::string line;
  while (platform::ReadLine(file, line))
    if (std::optional<std::string> listingLine = ListingLineFor(line, layout))
      lines.push_back(*listingLine);
  platform::Close(file);
  platform::DeleteFile("C:\\IDX\\INPUT.TMP");
  return lines;
}

std::string ListingFileText() {
  std::string text;
  platform::TextFile file;
  fuzz::Require(!platform::OpenForReading(file, "C:\\IDX\\ASKAVDIR.TMP"),
                "the listing is left in ASKAVDIR.TMP");
  std::string line;
  while (platform::ReadLine(file, line)) text += line + "\n";
  platform::Close(file);
  return text;
}

void CheckListing(const std::vector<std::string>& table, std::vector<std::string> accepted) {
  std::string text;
  for (const std::string& line : table) {
    fuzz::Require(line.size() == 43, "a listing line has 43 characters");
    text += line + "\n";
  }
  fuzz::Require(ListingFileText() == text, "the file holds the listing, in order");
  fuzz::Require(std::is_sorted(table.begin(), table.end(),
                               [](const std::string& a, const std::string& b) {
                                 return ListingKey(a) < ListingKey(b);
                               }),
                "the listing is sorted by date and time");
  fuzz::Require(table.size() == std::min(accepted.size(), size_t{kListingSlots}),
                "every file line is listed, up to 500");
  // The listed lines are file lines of the input; none left out sorts before a listed one.
  std::vector<std::string> listed = table;
  std::sort(listed.begin(), listed.end());
  std::sort(accepted.begin(), accepted.end());
  std::vector<std::string> left;
  std::set_difference(accepted.begin(), accepted.end(), listed.begin(), listed.end(),
                      std::back_inserter(left));
  fuzz::Require(left.size() == accepted.size() - listed.size(), "only file lines are listed");
  for (const std::string& line : left)
    fuzz::Require(table.empty() || !(ListingKey(line) < ListingKey(table.back())),
                  "the lines left for a later run sort after the listed ones");
}

void CheckOnlyListingLeft() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("IDX"))
    names.push_back(entry.path().filename().string());
  fuzz::Require(names == std::vector<std::string>{"ASKAVDIR.TMP"},
                "the scratch file XSKAVDIR.TMP is gone");
}

}  // namespace
}  // namespace skav

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace skav;
  std::string_view input = fuzz::InputText(data, size);
  for (std::string_view layout : {"M62", "M50", "M30", "450"}) {
    fuzz::InputRun run({"IDX"});
    std::vector<std::string> accepted = AcceptedLines(run, input, layout);
    run.WriteFile("IDX/ASKAVDIR.TMP", input);
    CheckListing(BuildDirListing(layout, "C:\\IDX\\"), std::move(accepted));
    CheckOnlyListingLeft();
  }
  return 0;
}
