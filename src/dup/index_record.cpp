// SPDX-License-Identifier: GPL-2.0-or-later
// The index record: its 79 columns, its name field, the age of its date field, and appending one
// to the index.
#include "config/config.h"
#include "dup/dup_internal.h"
#include "services/calendar.h"
#include "services/text.h"

namespace skav {

namespace {

constexpr size_t kNameWidth = 12;
constexpr size_t kDateColumn = 61;  // column 62, counted from 0
constexpr size_t kDateWidth = 8;

}  // namespace

std::string_view NameField(std::string_view line) {
  std::string_view name = line.substr(0, kNameWidth);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

std::string IndexRecord(std::string_view listingLine, std::string_view kind) {
  std::string record(listingLine);
  record += kind;
  record += ctx.today.PaddedDayName;
  record += "  " + ShortDate(platform::DateText()) + "  " + platform::TimeText();
  return record;
}

void AppendIndexRecord(std::string_view listingLine, std::string_view kind) {
  AppendRecordLine(Settings().IndexFile, IndexRecord(listingLine, kind));
}

void AddRunRecord(DupRun& run, std::string_view record) { run.records.emplace_back(record); }

void AppendRecords(const std::vector<std::string>& records) {
  if (records.empty()) return;
  const std::string& index = Settings().IndexFile;
  platform::TextFile out;
  platform::Must(platform::OpenForAppending(out, index));
  for (const std::string& record : records)
    platform::Must(platform::WriteLine(out, record));
  platform::Must(platform::Close(out));
}

// Two-digit years from 90 on are the 1900s, the others the 2000s. (A year of exactly 90 would
// otherwise fall into neither century and age as a date of the year 90.)
std::string WidenedRecordDate(std::string_view record) {
  std::string_view field =
      record.size() > kDateColumn ? record.substr(kDateColumn, kDateWidth) : std::string_view();
  std::string_view year = field.substr(field.size() >= 2 ? field.size() - 2 : 0);
  std::string century = ReadNumber(year) >= 90 ? "19" : "20";
  return std::string(field.substr(0, 6)) + century + std::string(year);
}

bool KeepsRecord(std::string_view record, long long purgeAge, long long limit) {
  return purgeAge == 0 || DateToJulianDay(WidenedRecordDate(record)) > limit;
}

}  // namespace skav
