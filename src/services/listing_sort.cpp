// SPDX-License-Identifier: GPL-2.0-or-later
// The order of a listing: by the date and time text, with the Shell sort of halving gaps and
// exchanges, step for step, because lines with equal keys keep the order it gives.
#include <cstdint>
#include <tuple>

#include "services/listing.h"

namespace skav {

namespace {

// A key packed into two numbers (its 16 bytes, big-endian, zero-filled) and its length, so that
// a comparison is three integer comparisons; the number of the line it came from rides along.
struct SortSlot {
  uint64_t high = 0;
  uint64_t low = 0;
  uint32_t length = 0;
  uint32_t line = 0;
};

SortSlot SlotFor(std::string_view key, uint32_t line) {
  SortSlot slot;
  slot.length = static_cast<uint32_t>(key.size());
  slot.line = line;
  for (size_t i = 0; i < 16; ++i) {
    uint64_t byte = i < key.size() ? static_cast<unsigned char>(key[i]) : 0;
    (i < 8 ? slot.high : slot.low) |= byte << (8 * (7 - i % 8));
  }
  return slot;
}

// Byte by byte, then the shorter first: a zero fill ties only with real zero bytes.
bool NotAbove(const SortSlot& a, const SortSlot& b) {
  return std::tie(a.high, a.low, a.length) <= std::tie(b.high, b.low, b.length);
}

}  // namespace

std::string_view ListingKey(std::string_view line) {
  return line.size() > 27 ? line.substr(27, 16) : std::string_view();
}

void ShellSortListing(std::vector<std::string>& lines) {
  const size_t n = lines.size();
  std::vector<SortSlot> slots;
  slots.reserve(n);
  for (size_t k = 0; k < n; ++k) slots.push_back(SlotFor(ListingKey(lines[k]), uint32_t(k)));
  // Slots count from 1 as the procedure counts them: slot k is slots[k - 1].
  auto slot = [&](size_t k) -> SortSlot& { return slots[k - 1]; };
  for (size_t gap = n / 2; gap > 0; gap /= 2) {
    for (size_t i = gap; i + 1 <= n; ++i) {
      for (size_t j = i - gap + 1; j >= 1; j -= gap) {
        if (NotAbove(slot(j), slot(j + gap))) break;
        std::swap(slot(j), slot(j + gap));
        if (j <= gap) break;  // j - gap would fall below 1
      }
    }
  }
  std::vector<std::string> sorted;
  sorted.reserve(n);
  for (const SortSlot& s : slots) sorted.push_back(std::move(lines[s.line]));
  lines.swap(sorted);
}

}  // namespace skav
