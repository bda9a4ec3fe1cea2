// The kept records in memory and the lookups of the pass. A lookup is decided by the first
// record, from the top, whose name field is the file's name; the pass prepares its names in one
// pass over the records, so that a listing of 500 files reads a million records once, not 500
// times.
#include <algorithm>
#include <cstring>

#include "dup/dup.h"

namespace skav {

namespace {

constexpr size_t kListingWidth = 43;

// The first record from the top with that name field; -1 when none has it.
int64_t FirstRecordNamed(const KeptRecords& kept, std::string_view name) {
  for (size_t k = 0; k < kept.ends.size(); ++k)
    if (NameField(KeptRecord(kept, k)) == name) return static_cast<int64_t>(k);
  return -1;
}

// A quick filter before the table: one bit per name hash, so that most records of a big index,
// which name none of the listed files, cost a few operations each.
constexpr size_t kFilterBits = 1 << 16;

size_t FilterBit(std::string_view name) {
  uint64_t head = 0;
  uint64_t tail = 0;
  std::memcpy(&head, name.data(), std::min<size_t>(name.size(), 8));
  if (name.size() > 8) std::memcpy(&tail, name.data() + 8, std::min<size_t>(name.size() - 8, 8));
  uint64_t mixed = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ name.size();
  mixed ^= mixed >> 29;
  return static_cast<size_t>((mixed * 0xBF58476D1CE4E5B9ull) >> 48);
}

}  // namespace

void AddKeptRecord(KeptRecords& kept, std::string_view record) {
  kept.text.append(record);
  kept.ends.push_back(kept.text.size());
  kept.text.append("\r\n");
}

std::string_view KeptRecord(const KeptRecords& kept, size_t k) {
  uint64_t start = k == 0 ? 0 : kept.ends[k - 1] + 2;
  return std::string_view(kept.text).substr(start, kept.ends[k] - start);
}

// The records already stand as lines in `text`: they go out a block of lines at a time, each
// block one write of its lines (the last line end added by WriteLine), the same bytes as one
// line at a time.
void WriteKeptRecords(const KeptRecords& kept, platform::TextFile& file, const std::string& path) {
  constexpr uint64_t kBlock = 1 << 16;
  uint64_t start = 0;
  for (size_t k = 0; k < kept.ends.size(); ++k) {
    bool last = k + 1 == kept.ends.size();
    if (!last && kept.ends[k + 1] - start < kBlock) continue;
    std::string_view block = std::string_view(kept.text).substr(start, kept.ends[k] - start);
    platform::Must(platform::WriteLine(file, block), "writing", path);
    start = kept.ends[k] + 2;
  }
}

void PrepareLookUps(KeptRecords& kept, const std::vector<std::string>& names) {
  kept.firstRecord.clear();
  std::vector<bool> maybe(kFilterBits);
  for (const std::string& name : names) {
    kept.firstRecord.emplace(name, -1);
    maybe[FilterBit(name)] = true;
  }
  size_t open = kept.firstRecord.size();
  for (size_t k = 0; k < kept.ends.size() && open > 0; ++k) {
    std::string_view name = NameField(KeptRecord(kept, k));
    if (!maybe[FilterBit(name)]) continue;
    auto found = kept.firstRecord.find(name);
    if (found == kept.firstRecord.end() || found->second >= 0) continue;
    found->second = static_cast<int64_t>(k);
    --open;
  }
}

LookUpResult LookUpFile(std::string_view listingLine, std::string_view name) {
  auto prepared = ctx.kept.firstRecord.find(name);
  int64_t k =
      prepared != ctx.kept.firstRecord.end() ? prepared->second : FirstRecordNamed(ctx.kept, name);
  if (k < 0) return LookUpResult::NotFound;
  std::string_view record = KeptRecord(ctx.kept, static_cast<size_t>(k));
  return record.substr(0, kListingWidth) == listingLine ? LookUpResult::Duplicate
                                                        : LookUpResult::Changed;
}

}  // namespace skav
