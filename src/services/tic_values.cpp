// SPDX-License-Identifier: GPL-2.0-or-later
// TIC line values shared by the duplicate check and the MOV pass.
#include "services/tic_values.h"

#include "services/text.h"

namespace skav {

namespace {

// Reads sizes and CRCs strictly, writes CRCs in a fixed width, and matches names against DOS
// masks. The parsers check the length before the digits, so the arithmetic cannot overflow.
// MatchesDosMask splits mask and name alike and needs PartMatches to accept both halves.
constexpr size_t kCrcDigits = 8;
// Nineteen nines are still below 2^64.
constexpr size_t kLongestSizeDigits = 19;
constexpr size_t kLongestMask = 12;  // "????????.???"

// One part (base or extension) of a name against the same part of a mask.
bool PartMatches(std::string_view mask, std::string_view part) {
  size_t i = 0;
  for (char m : mask) {
    if (m == '*') return true;
    if (m == '?') {
      if (i < part.size()) ++i;
      continue;
    }
    if (i >= part.size() || UpperCase(std::string_view(&m, 1)) != UpperCase(part.substr(i, 1)))
      return false;
    ++i;
  }
  // Characters left over fail the match: "AB" does not match "ABC".
  return i == part.size();
}

// Without a dot rfind gives npos, and substr then returns the whole name.
std::string_view Base(std::string_view name) { return name.substr(0, name.rfind('.')); }

std::string_view Extension(std::string_view name) {
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

}  // namespace

bool ParseTicSize(std::string_view text, uint64_t& size) {
  if (text.empty() || text.size() > kLongestSizeDigits) return false;
  // Written before the digits are checked, so after a false result size may hold part of a number.
  size = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    size = size * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

bool ParseTicCrc(std::string_view text, uint32_t& crc) {
  if (text.empty() || text.size() > kCrcDigits) return false;
  crc = 0;
  for (char c : text) {
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                       : -1;
    if (digit < 0) return false;
    crc = crc << 4 | static_cast<uint32_t>(digit);
  }
  return true;
}

std::string CrcText(uint32_t crc) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text(kCrcDigits, '0');
  for (size_t i = kCrcDigits; i-- > 0; crc >>= 4) text[i] = kDigits[crc & 0xF];
  return text;
}

bool IsDosFileMask(std::string_view mask) {
  if (mask.empty() || mask.size() > kLongestMask) return false;
  if (mask.find_first_of("\\/:") != std::string_view::npos) return false;
  if (mask.find("..") != std::string_view::npos) return false;
  // Compared as unsigned, so that bytes above 7F do not count as negative and get refused with the
  // blanks.
  for (char c : mask)
    if (static_cast<unsigned char>(c) <= ' ' || c == '\x7F') return false;
  return true;
}

bool MatchesDosMask(std::string_view mask, std::string_view name) {
  return PartMatches(Base(mask), Base(name)) && PartMatches(Extension(mask), Extension(name));
}

}  // namespace skav
