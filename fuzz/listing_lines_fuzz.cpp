// SPDX-License-Identifier: GPL-2.0-or-later
// The per-line steps of the directory listing over any text: every line of the input through
// ListingLineFor in each layout (and an unknown one) and through each step on its own, and all
// the lines through the Shell sort.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "services/listing.h"
#include "services/text.h"

namespace skav {
namespace {

// Splits at line feeds and drops one carriage return before each, so "A\r\n\nB\n" gives "A", ""
// and "B": blank lines count, but a final line feed adds no empty line.
std::vector<std::string> InputLines(std::string_view input) {
  std::vector<std::string> lines;
  while (!input.empty()) {
    size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    // Without this break the last line would repeat forever: npos + 1 wraps to 0, and nothing
    // would be removed from `input`.
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  return lines;
}

bool HasLowerCase(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// An empty result is a legitimate answer for any layout, so only lines that are produced get
// checked.
void CheckListingLine(const std::string& line) {
  for (std::string_view layout : {"M62", "M50", "M30", "450"}) {
    std::optional<std::string> listed = ListingLineFor(line, layout);
    if (!listed) continue;
    // Must come before the next check, which indexes character 42 and relies on the abort here for
    // shorter lines.
    fuzz::Require(listed->size() == 43, "a listing line has 43 characters");
    fuzz::Require((*listed)[42] == ' ', "column 43 of a listing line is blank");
    fuzz::Require(!HasLowerCase(*listed), "a listing line is upper-cased");
  }
  std::optional<std::string> other = ListingLineFor(line, "XYZ");
  if (other) fuzz::Require(other->size() == line.size(), "an unknown layout keeps the length");
}

// A name field in DIR form: a base of 1 to 8 characters padded to 9, an extension of 1 to 3
// padded to 3, no blank or dot inside either.
bool InDirForm(std::string_view field) {
  // `width` is the longest text allowed, not the column count: the base gets 9 columns but a limit
  // of 8, so its ninth must be blank. "COMMAND  COM" passes with 7 and 3 characters.
  auto part = [](std::string_view text, size_t width) {
    std::string_view trimmed = text.substr(0, text.find(' '));
    return !trimmed.empty() && trimmed.size() <= width &&
           trimmed.find('.') == std::string_view::npos &&
           text.find_first_not_of(' ', trimmed.size()) == std::string_view::npos;
  };
  // The size test comes first because substr(9) throws on a field shorter than 9 characters.
  return field.size() == 12 && part(field.substr(0, 9), 8) && part(field.substr(9), 3);
}

void CheckSteps(const std::string& raw) {
  std::string line = UpperCase(raw);
  std::string dotted = line;
  if (NameToDottedForm(dotted)) {
    fuzz::Require(dotted.size() == line.size(), "the dotted name keeps the line's length");
    std::string back = dotted;
    NameToDirForm(back);
    // Other names are exempt from the round trip; a line shorter than 12 characters never
    // qualifies.
    if (InDirForm(std::string_view(line).substr(0, 12)))
      fuzz::Require(back == line, "a DIR-form name comes back from the dotted form");
  }
  std::string dirForm = line;
  NameToDirForm(dirForm);
  std::string_view field = std::string_view(line).substr(0, std::min<size_t>(line.size(), 14));
  std::string grouped = GroupedSizeField(field);
  std::string digits = TrimLeadingBlanks(TrimTrailingBlanks(field));
  fuzz::Require(grouped.size() >= 14, "a size field has at least 14 columns");
  // A field that already holds a comma is left out: erasing commas from the result would also
  // remove its own, and "12,345" could never match.
  if (digits.find(',') == std::string::npos) {
    std::string ungrouped = TrimLeadingBlanks(grouped);
    std::erase(ungrouped, ',');
    fuzz::Require(ungrouped == digits, "grouping only adds commas");
  }
  std::string timed = line;
  ConvertTime(timed);
  fuzz::Require(timed.size() == line.size(), "the time conversion keeps the length");
  fuzz::Require(ListingKey(line).size() <= 16, "a sort key has at most 16 characters");
}

// Taken by value, since the original lines are themselves reordered for the comparison below.
void CheckSort(std::vector<std::string> lines) {
  std::vector<std::string> sorted = lines;
  ShellSortListing(sorted);
  fuzz::Require(std::is_sorted(sorted.begin(), sorted.end(),
                               [](const std::string& a, const std::string& b) {
                                 return ListingKey(a) < ListingKey(b);
                               }),
                "the Shell sort orders by key");
  // Lines with equal keys may come out in either order, so both lists are sorted by full text and
  // compared, which also catches lost or doubled duplicates. This destroys the key order, so it
  // has to follow the check above.
  std::sort(lines.begin(), lines.end());
  std::sort(sorted.begin(), sorted.end());
  fuzz::Require(lines == sorted, "the Shell sort keeps every line");
}

}  // namespace
}  // namespace skav

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace skav;
  std::vector<std::string> lines = InputLines(fuzz::InputText(data, size));
  for (const std::string& line : lines) {
    CheckListingLine(line);
    CheckSteps(line);
  }
  CheckSort(std::move(lines));
  return 0;
}
