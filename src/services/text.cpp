// SPDX-License-Identifier: GPL-2.0-or-later
// Text helpers shared by every part of the program.
#include "services/text.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace skav {

// Reads and writes numbers as text, and cuts, pads, searches and compares strings. Nothing is kept
// between calls: UpperCaseInPlace and PadToNextZone change the caller's string, the other
// functions return new values. ReadNumber keeps an overflowing number finite, and WholeNumber
// clamps what it is given to a range that a long long holds exactly.
std::string UpperCase(std::string_view text) {
  std::string up(text);
  UpperCaseInPlace(up);
  return up;
}

void UpperCaseInPlace(std::string& text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

// Steps through the stages of a number and copies accepted characters only, so strtod sees no
// blanks: "1 .5D2x" is collected as "1.5E2" and reads 150.
double ReadNumber(std::string_view text) {
  enum Stage { Start, Whole, Fraction, ExponentStart, ExponentSign, ExponentDigits };
  Stage stage = Start;
  std::string number;
  bool digits = false;
  size_t beforeExponent = 0;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n') continue;
    bool digit = c >= '0' && c <= '9';
    bool exponent = c == 'E' || c == 'e' || c == 'D' || c == 'd';
    bool sign = c == '+' || c == '-';
    if (stage == Start && sign) {
      stage = Whole;
    } else if ((stage == Start || stage == Whole) && digit) {
      stage = Whole;
      digits = true;
    } else if ((stage == Start || stage == Whole) && c == '.') {
      stage = Fraction;
    } else if (stage == Fraction && digit) {
      digits = true;
    } else if ((stage == Whole || stage == Fraction) && exponent && digits) {
      // Remembered so that an exponent without digits can be cut off again: "3E+" falls back to
      // "3".
      beforeExponent = number.size();
      stage = ExponentStart;
      // strtod does not take D as an exponent letter.
      c = 'E';
    } else if (stage == ExponentStart && sign) {
      stage = ExponentSign;
    } else if ((stage == ExponentStart || stage == ExponentSign || stage == ExponentDigits) &&
               digit) {
      stage = ExponentDigits;
    } else {
      break;
    }
    number += c;
  }
  // A sign or a point alone, as in "-" or ".", is no number.
  if (!digits) return 0;
  if (stage == ExponentStart || stage == ExponentSign) number.resize(beforeExponent);
  double value = std::strtod(number.c_str(), nullptr);
  // "-1E999" overflows to minus infinity and becomes -1.7e308.
  if (std::isinf(value)) value = std::copysign(1.7e308, value);
  return value;
}

long long WholeNumber(double value) {
  constexpr double kLimit = 9007199254740992.0;  // 2^53
  // NaN compares false with both limits, so it would reach the cast, where its conversion is
  // undefined.
  if (std::isnan(value)) return 0;
  if (value > kLimit) value = kLimit;
  if (value < -kLimit) value = -kLimit;
  return static_cast<long long>(std::nearbyint(value));
}

std::string NumberText(double value) {
  std::string text;
  // Whole values below 1e15 keep all their digits; the others get seven significant ones, so
  // 1234567.8 gives " 1234568".
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    text = std::to_string(static_cast<long long>(value));
  } else {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.7G", value);
    text = buffer;
    // As BASIC writes them: ".5" rather than "0.5".
    if (text.compare(0, 2, "0.") == 0) text.erase(0, 1);
    if (text.compare(0, 3, "-0.") == 0) text.erase(1, 1);
  }
  return value < 0 ? text : " " + text;
}

std::string NumberItem(double value) { return NumberText(value) + " "; }

void PadToNextZone(std::string& line) { line.append(14 - line.size() % 14, ' '); }

std::string ShortDate(std::string_view date) {
  std::string text(date.substr(0, 6));
  if (date.size() >= 2) text += date.substr(date.size() - 2);
  return text;
}

std::string MonthDay(std::string_view date) { return std::string(date.substr(0, 5)); }

std::string HourMinute(std::string_view time) { return std::string(time.substr(0, 5)); }

std::string TrimTrailingBlanks(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

std::string TrimLeadingBlanks(std::string_view text) {
  size_t start = text.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string() : std::string(text.substr(start));
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

std::string FitToScreen(std::string_view line) {
  constexpr size_t kWidth = 79;
  if (line.size() <= kWidth) return std::string(line);
  return std::string(line.substr(0, kWidth - 3)) + "...";
}

size_t AlignmentDistance(std::string_view a, std::string_view b) {
  // Three rows of the table: two back for a swap, one back, and the one being filled.
  std::vector<size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
  // From an empty prefix of a, the first j characters of b take j insertions.
  for (size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t change = last[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, change});
      // The last two characters are each other's swapped: one step on top of the distance before
      // both, where two changes would cost 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        row[j] = std::min(row[j], before[j - 2] + 1);
    }
    // The row just filled becomes last and the old last becomes before; row gets stale values,
    // which the next round overwrites.
    std::swap(before, last);
    std::swap(last, row);
  }
  return last[b.size()];
}

}  // namespace skav
