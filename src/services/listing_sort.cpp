// The order of a listing: by the date and time text, with the Shell sort of halving gaps and
// exchanges, step for step, because lines with equal keys keep the order it gives.
#include "services/listing.h"

namespace skav {

std::string_view ListingKey(std::string_view line) {
  return line.size() > 27 ? line.substr(27, 16) : std::string_view();
}

void ShellSortListing(std::vector<std::string>& lines) {
  // Slots count from 1 as the procedure counts them: slot k is lines[k - 1].
  const size_t n = lines.size();
  auto slot = [&](size_t k) -> std::string& { return lines[k - 1]; };
  for (size_t gap = n / 2; gap > 0; gap /= 2) {
    for (size_t i = gap; i + 1 <= n; ++i) {
      for (size_t j = i - gap + 1; j >= 1; j -= gap) {
        if (ListingKey(slot(j)) <= ListingKey(slot(j + gap))) break;
        std::swap(slot(j), slot(j + gap));
        if (j <= gap) break;  // j - gap would fall below 1
      }
    }
  }
}

}  // namespace skav
