// SPDX-License-Identifier: GPL-2.0-or-later
// One line of DIR output made a listing line. Columns count from 1 in the comments, from 0 in
// the code. Every step checks the length it relies on, so that junk of any length is dropped or
// passed on, never read out of range.
#include <cstdio>

#include "services/listing.h"
#include "services/text.h"

namespace skav {

namespace {

constexpr size_t kNameWidth = 12;
constexpr size_t kListingWidth = 43;
constexpr size_t kShortLayoutWidth = 39;  // M50, M30 and 450 after their own changes

std::string PadRight(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string PadLeft(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// M50: name, a 10-column size and the date and time from column 23.
bool NormaliseM50(std::string& line) {
  if (line.size() != kShortLayoutWidth || !NameToDottedForm(line)) return false;
  line = line.substr(0, kNameWidth) + GroupedSizeField(std::string_view(line).substr(12, 10)) +
         line.substr(22, 17);
  return true;
}

// M30 has a 9-column size and three blanks before the time: one blank moves to the size.
void MakeM30LikeM50(std::string& line) {
  line.erase(31, 1);
  line.insert(kNameWidth, 1, ' ');
}

// 450 prints dotted names, a 9-column size, two blanks before the date and a 24-hour time with a
// blank in column 39: it becomes an M50 line with a 12-hour time.
bool Make450LikeM50(std::string& line) {
  if (line.size() < kShortLayoutWidth || line[38] != ' ') return false;
  line.resize(kShortLayoutWidth);
  long long hour = WholeNumber(ReadNumber(std::string_view(line).substr(33, 2)));
  line[38] = hour > 11 ? 'P' : 'A';
  if (hour > 12) line.replace(32, 3, PadLeft(std::to_string(hour - 12), 3));
  line.erase(22, 1);
  line.insert(kNameWidth, 1, ' ');
  if (line.substr(0, kNameWidth).find('.') != std::string::npos) NameToDirForm(line);
  return true;
}

}  // namespace

bool IsFileLine(std::string_view line) {
  return !line.empty() && line[0] != ' ' && line.find("<DIR>") == std::string_view::npos &&
         line.size() >= 38;
}

bool NameToDottedForm(std::string& line) {
  if (line.size() < kNameWidth) return false;
  if (line[9] == ' ') return true;  // no extension
  std::string_view field = std::string_view(line).substr(0, kNameWidth);
  size_t blank = field.find(' ');
  if (blank == std::string_view::npos) return false;
  std::string dotted = std::string(field.substr(0, blank)) + "." + std::string(field.substr(9));
  if (dotted.size() > kNameWidth) return false;
  line.replace(0, kNameWidth, PadRight(dotted, kNameWidth));
  return true;
}

void NameToDirForm(std::string& line) {
  std::string_view field = std::string_view(line).substr(0, std::min(line.size(), kNameWidth));
  size_t dot = field.find('.');
  if (dot == std::string_view::npos) return;
  std::string name = PadRight(std::string(field.substr(0, dot)), 9) +
                     PadRight(std::string(field.substr(dot + 1, 3)), 3);
  line.replace(0, field.size(), name);
}

std::string GroupedSizeField(std::string_view sizeField) {
  std::string digits = TrimLeadingBlanks(TrimTrailingBlanks(sizeField));
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return PadLeft(grouped, 14);
}

bool NormaliseForLayout(std::string& line, std::string_view layout) {
  if (layout == "M62") return line.size() == kListingWidth && NameToDottedForm(line);
  if (layout == "M50") return NormaliseM50(line);
  if (layout == "M30") {
    if (line.size() < 32) return false;
    MakeM30LikeM50(line);
    return NormaliseM50(line);
  }
  if (layout == "450") return Make450LikeM50(line) && NormaliseM50(line);
  return true;
}

void ConvertTime(std::string& line) {
  if (line.size() < 38) return;
  bool twelve = line.compare(37, 2, "12") == 0;
  std::string_view marker = line.size() > 42 ? std::string_view(line).substr(42) : "";
  if (twelve && marker == "A") line.replace(37, 2, "00");
  if (twelve && marker == "P") line[42] = 'M';  // noon: the hour stays
  if (line.size() > 42 && line[42] == 'P') {
    long long hour = WholeNumber(ReadNumber(std::string_view(line).substr(37, 2))) + 12;
    if (hour >= 0 && hour <= 99) {
      char digits[8];
      std::snprintf(digits, sizeof digits, "%02lld", hour);
      line.replace(37, 2, digits);
    }
  }
  if (line[37] == ' ') line[37] = '0';
  if (line.size() > 42) line[42] = ' ';
}

std::optional<std::string> ListingLineFor(std::string_view dirLine, std::string_view layout) {
  std::string line = UpperCase(dirLine);
  // Column 13 must part the name from the size. It is tested once the line has the listing's
  // columns: a size that fills its DIR column up to column 13 (nine digits under DOS 3.30 and
  // 4DOS, ten under DOS 5.00) moves right with the layout's changes and is listed.
  if (!IsFileLine(line) || !NormaliseForLayout(line, layout) || line[12] != ' ')
    return std::nullopt;
  ConvertTime(line);
  return line;
}

}  // namespace skav
