// SPDX-License-Identifier: GPL-2.0-or-later
// Host names shown in lines: UTF-8 kept, anything that could act on a terminal or a log reader
// made harmless.
#include "services/host_names.h"

#include <algorithm>
#include <cstdint>

namespace skav {

namespace {

struct Utf8Character {
  size_t length = 0;  // 2 to 4 bytes; 0 for a byte that begins no well-formed character
  uint32_t point = 0;
};

// The length of the sequence a byte leads: 2 to 4, or 0 for a byte that leads none.
size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

Utf8Character DecodeAt(std::string_view text, size_t at) {
  unsigned char lead = static_cast<unsigned char>(text[at]);
  size_t length = SequenceLength(lead);
  if (length == 0 || at + length > text.size()) return {};
  uint32_t point = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    unsigned char c = static_cast<unsigned char>(text[at + k]);
    if ((c & 0xC0) != 0x80) return {};
    point = point << 6 | (c & 0x3F);
  }
  static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < kLeast[length] || point > 0x10FFFF) return {};  // overlong, or past Unicode
  if (point >= 0xD800 && point <= 0xDFFF) return {};          // a surrogate
  return {length, point};
}

// C1 controls and the line and paragraph separators act as controls do.
bool Showable(uint32_t point) { return point > 0x9F && point != 0x2028 && point != 0x2029; }

}  // namespace

std::string ShownHostName(std::string_view hostName) {
  std::string shown;
  shown.reserve(hostName.size());
  for (size_t i = 0; i < hostName.size();) {
    unsigned char c = static_cast<unsigned char>(hostName[i]);
    if (c >= ' ' && c < 0x7F) {
      shown += hostName[i++];
      continue;
    }
    Utf8Character character = c >= 0x80 ? DecodeAt(hostName, i) : Utf8Character{};
    if (character.length > 0 && Showable(character.point))
      shown.append(hostName.substr(i, character.length));
    else
      shown += '?';  // one for a whole character, else one for each byte
    i += std::max<size_t>(character.length, 1);
  }
  return shown;
}

std::string HostNameNote(std::string_view dosPath) {
  return AliasNote(platform::AliasedHostName(dosPath));
}

std::string AliasNote(std::string_view hostName) {
  if (hostName.empty()) return {};
  return " (host name: " + ShownHostName(hostName) + ")";
}

std::vector<platform::UnlistedName> NamesLeftAlone(std::string_view dosDirectory) {
  std::vector<platform::UnlistedName> names = platform::UnlistedNames(dosDirectory);
  std::erase_if(names, [](const platform::UnlistedName& entry) {
    return entry.reason == platform::UnlistedReason::Hidden;
  });
  return names;
}

std::string CannotBeListedText(const platform::UnlistedName& entry) {
  return "\"" + ShownHostName(entry.hostName) + "\" cannot be listed (" +
         platform::UnlistedReasonText(entry.reason) + ")";
}

}  // namespace skav
