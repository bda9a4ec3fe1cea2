// SPDX-License-Identifier: GPL-2.0-or-later
// Values of TIC file lines that both passes read: the data file's size and CRC-32 as tickers
// write them, and the DOS file masks of Replaces lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace skav {

// A decimal number of bytes; false for anything else (a sign, a unit, more than 19 digits).
bool ParseTicSize(std::string_view text, uint64_t& size);

// A CRC-32 in hexadecimal, either case, with or without leading zeros, at most eight digits.
bool ParseTicCrc(std::string_view text, uint32_t& crc);

// Eight upper-case hexadecimal digits.
std::string CrcText(uint32_t crc);

// A Replaces value that can be a DOS file mask: not empty, at most 12 characters, no drive, no
// path, no "..".
bool IsDosFileMask(std::string_view mask);

// DOS wildcard matching, without regard to letter case: the name and the mask are matched as
// base and extension (split at the last dot); in each, "*" matches the rest and "?" one
// character or none at the end. A mask without a dot matches names without an extension.
bool MatchesDosMask(std::string_view mask, std::string_view name);

}  // namespace skav
