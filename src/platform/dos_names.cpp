// DOS 8.3 names and wildcard patterns.
#include "platform/paths_internal.h"
#include "platform/platform.h"

namespace skav::platform {

bool IsDosCharacter(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '(': case ')':
    case '-': case '@': case '^': case '_': case '`': case '{': case '}': case '~':
      return true;
    default:
      return false;
  }
}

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
  std::string_view base, ext;
  SplitName(name, base, ext);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (name.find('.') != std::string_view::npos && ext.empty()) return false;  // "NAME."
  for (char c : base)
    if (!IsDosCharacter(c)) return false;
  for (char c : ext)
    if (!IsDosCharacter(c)) return false;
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
