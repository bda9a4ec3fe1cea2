// SPDX-License-Identifier: GPL-2.0-or-later
// The kept records and the lookups of the pass. A lookup is decided by the first record, from
// the top, whose name field is the file's name; the pass prepares its names in one pass over the
// records, so that a listing of 500 files reads a million records once, not 500 times. In a run
// the records stay in BACKUP.IDX: the pass reads it as a stream and holds only the first record
// of each listed name.
#include <algorithm>
#include <cstring>

#include "dup/dup_internal.h"

namespace skav {

namespace {

constexpr size_t kListingWidth = 43;

// Walks the records held in memory, or those of the file as a stream, for as long as `visit`
// returns true.
template <typename Visit>
void VisitRecords(const KeptRecords& kept, Visit visit) {
  if (kept.path.empty()) {
    for (size_t k = 0; k < kept.ends.size(); ++k)
      if (!visit(KeptRecord(kept, k))) return;
    return;
  }
  platform::LineStream in;
  platform::Must(platform::OpenLineStream(in, kept.path));
  platform::StreamLine line;
  while (platform::NextLine(in, line))
    if (!visit(line.text)) return;
  platform::Must(in.file.error, "reading", kept.path);
}

// Notes `record`, the `k`th visited, as the first of its name: records of a file are held in
// memory from then on, by their head when longer (the lookup compares 43 characters).
int64_t NoteFirstRecord(KeptRecords& kept, std::string_view record, int64_t k) {
  if (kept.path.empty()) return k;
  AddKeptRecord(kept, record.substr(0, platform::kLineHeadBytes));
  return static_cast<int64_t>(kept.ends.size() - 1);
}

// The first record from the top with that name field; -1 when none has it.
int64_t FirstRecordNamed(KeptRecords& kept, std::string_view name) {
  int64_t k = -1;
  int64_t found = -1;
  VisitRecords(kept, [&](std::string_view record) {
    ++k;
    if (NameField(record) != name) return true;
    found = NoteFirstRecord(kept, record, k);
    return false;
  });
  return found;
}

// A quick filter before the table: one bit per hash of the name's 12 columns, blanks after the
// name included, so that a record is filtered on its first bytes as they stand and most records
// of a big index, which name none of the listed files, cost a few operations each.
constexpr size_t kFilterBits = 1 << 16;
constexpr size_t kNameColumns = 12;

size_t FilterBit(std::string_view line) {
  char columns[kNameColumns];
  const char* name = line.data();
  if (line.size() < kNameColumns) {
    std::memset(columns, ' ', kNameColumns);
    std::memcpy(columns, line.data(), line.size());
    name = columns;
  }
  uint64_t head = 0;
  uint32_t tail = 0;
  std::memcpy(&head, name, 8);
  std::memcpy(&tail, name + 8, 4);
  uint64_t mixed = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full);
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
void WriteKeptRecords(const KeptRecords& kept, platform::TextFile& file) {
  constexpr uint64_t kBlock = 1 << 16;
  uint64_t start = 0;
  for (size_t k = 0; k < kept.ends.size(); ++k) {
    bool last = k + 1 == kept.ends.size();
    if (!last && kept.ends[k + 1] - start < kBlock) continue;
    std::string_view block = std::string_view(kept.text).substr(start, kept.ends[k] - start);
    platform::Must(platform::WriteLine(file, block));
    start = kept.ends[k] + 2;
  }
}

void StartLookUps(KeptRecords& kept, const std::vector<std::string>& names) {
  kept.firstRecord.clear();
  kept.recordPlace.clear();
  kept.text.clear();
  kept.ends.clear();
  kept.filter.assign(kFilterBits, false);
  for (const std::string& name : names) {
    kept.firstRecord.emplace(name, -1);
    kept.filter[FilterBit(name)] = true;
  }
  kept.seen = 0;
}

void SeeKeptRecord(KeptRecords& kept, std::string_view record) {
  int64_t k = kept.seen++;
  if (kept.firstRecord.empty() || !kept.filter[FilterBit(record)]) return;
  auto found = kept.firstRecord.find(NameField(record));
  if (found != kept.firstRecord.end() && found->second < 0)
    found->second = NoteFirstRecord(kept, record, k);
}

void PrepareLookUps(KeptRecords& kept, const std::vector<std::string>& names,
                    const std::vector<std::string>& records) {
  bool prepared = records.empty() && std::all_of(names.begin(), names.end(), [&](const auto& n) {
                    return kept.firstRecord.count(n) > 0;
                  });
  if (prepared) return;
  kept.firstRecord.clear();
  kept.recordPlace.clear();
  if (!kept.path.empty()) {
    kept.text.clear();
    kept.ends.clear();
  }
  std::vector<bool> maybe(kFilterBits);
  for (const std::string& name : names) {
    kept.firstRecord.emplace(name, -1);
    maybe[FilterBit(name)] = true;
  }
  for (const std::string& record : records) {
    kept.recordPlace.emplace(record, -1);
    maybe[FilterBit(record)] = true;
  }
  size_t open = kept.firstRecord.size() + kept.recordPlace.size();
  if (open == 0) return;
  int64_t k = -1;
  VisitRecords(kept, [&](std::string_view record) {
    ++k;
    if (!maybe[FilterBit(record)]) return true;
    if (!kept.recordPlace.empty()) {
      auto asked = kept.recordPlace.find(record);
      if (asked != kept.recordPlace.end() && asked->second < 0) {
        asked->second = k;
        --open;
      }
    }
    std::string_view name = NameField(record);
    auto found = kept.firstRecord.find(name);
    if (found == kept.firstRecord.end() || found->second >= 0) return open > 0;
    found->second = NoteFirstRecord(kept, record, k);
    return --open > 0;
  });
}

bool FindFirstRecord(KeptRecords& kept, std::string_view name, std::string_view& record) {
  auto prepared = kept.firstRecord.find(name);
  int64_t k = prepared != kept.firstRecord.end() ? prepared->second : FirstRecordNamed(kept, name);
  // Found in a file, the record is held now: the name's next lookup reads no more.
  if (prepared == kept.firstRecord.end() && !kept.path.empty()) kept.firstRecord.emplace(name, k);
  if (k < 0) return false;
  record = KeptRecord(kept, static_cast<size_t>(k));
  return true;
}

bool SameListing(std::string_view a, std::string_view b) {
  return a.substr(std::min(a.size(), kNameColumns), kListingWidth - kNameColumns) ==
         b.substr(std::min(b.size(), kNameColumns), kListingWidth - kNameColumns);
}

LookUpResult LookUpFile(KeptRecords& kept, std::string_view listingLine, std::string_view name) {
  std::string_view record;
  if (!FindFirstRecord(kept, name, record)) return LookUpResult::NotFound;
  return record.substr(0, kListingWidth) == listingLine ? LookUpResult::Duplicate
                                                        : LookUpResult::Changed;
}

void VisitKeptRecords(const KeptRecords& kept,
                      const std::function<void(std::string_view)>& visit) {
  VisitRecords(kept, [&](std::string_view record) {
    visit(record);
    return true;
  });
}

}  // namespace skav
