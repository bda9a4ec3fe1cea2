// SPDX-License-Identifier: GPL-2.0-or-later
// DOS 8.3 names and wildcard patterns.
#include "platform/paths_internal.h"
#include "platform/platform.h"

namespace skav::platform {

namespace {

// The DOS set as a table: names are tested by the hundred thousand when a directory is listed.
struct DosCharacters {
  bool in[256] = {};
  constexpr DosCharacters() {
    for (int c = 'A'; c <= 'Z'; ++c) in[c] = in[c - 'A' + 'a'] = true;
    for (int c = '0'; c <= '9'; ++c) in[c] = true;
    for (unsigned char c : std::string_view("!#$%&'()-@^_`{}~")) in[c] = true;
  }
};
constexpr DosCharacters kDosCharacters;

}  // namespace

bool IsDosCharacter(char c) { return kDosCharacters.in[static_cast<unsigned char>(c)]; }

namespace {

// An 8.3 field template: the text filled with blanks to `width`; "*" fills the rest with "?".
std::string Field(std::string_view text, size_t width) {
  std::string field;
  for (char c : text) {
    if (field.size() == width) break;
    if (c == '*') {
      field.append(width - field.size(), '?');
      break;
    }
    field += UpperChar(c);
  }
  field.append(width - field.size(), ' ');
  return field;
}

void SplitName(std::string_view name, std::string_view& base, std::string_view& ext) {
  size_t dot = name.find('.');
  base = name.substr(0, dot);
  ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

}  // namespace

bool IsDosName(std::string_view name) {
  // BASE or BASE.EXT: one to eight DOS characters, then a dot and one to three more.
  size_t size = name.size();
  size_t base = 0;
  while (base < size && IsDosCharacter(name[base])) ++base;
  if (base == 0 || base > 8) return false;
  if (base == size) return true;
  size_t ext = size - base - 1;
  if (name[base] != '.' || ext == 0 || ext > 3) return false;
  for (size_t i = base + 1; i < size; ++i)
    if (!IsDosCharacter(name[i])) return false;
  return true;
}

std::string CompilePattern(std::string_view pattern) {
  std::string_view pbase, pext;
  SplitName(pattern, pbase, pext);
  if (pattern.find('.') == std::string_view::npos) pext = "*";  // "NAME" is taken as "NAME.*"
  return Field(pbase, 8) + Field(pext, 3);
}

bool MatchesCompiled(std::string_view name, const std::string& want) {
  if (name == "." || name == "..") return want == std::string(11, '?');
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  for (size_t i = 0; i < 11; ++i) {
    std::string_view field = i < 8 ? base : ext;
    size_t at = i < 8 ? i : i - 8;
    char have = at < field.size() ? UpperChar(field[at]) : ' ';
    if (want[i] != '?' && want[i] != have) return false;
  }
  // Characters beyond the 8.3 fields never match.
  return base.size() <= 8 && ext.size() <= 3;
}

}  // namespace skav::platform
