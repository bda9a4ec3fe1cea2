// SPDX-License-Identifier: GPL-2.0-or-later
// TIC files that wait in HOLD_DIR: each run names every one of them, with the data file it waits
// for, why, and since when; one that has waited longer than TIC_WAIT hours is announced once in
// S-ALARM.MSG. A TIC file arrives when a DUP run records it (its index record), else at its time.
#include <unordered_set>

#include "config/config.h"
#include "mov/mov_internal.h"
#include "services/calendar.h"
#include "services/host_names.h"
#include "services/placement.h"
#include "services/system_log.h"
#include "services/text.h"

namespace skav {

namespace {

constexpr size_t kNameWidth = 12;
constexpr size_t kRecordKindColumn = 43;  // columns counted from 0
constexpr size_t kRecordDateColumn = 61;
constexpr size_t kRecordTimeColumn = 71;
constexpr size_t kListingDateColumn = 27;
constexpr size_t kListingTimeColumn = 37;

std::string NameOf(std::string_view line) {
  std::string_view name = line.substr(0, kNameWidth);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return std::string(name);
}

// A moment as lines show it ("02-12-94 14:05") and as minutes since day 1, for the wait.
struct Moment {
  std::string text;
  long long minutes = 0;
};

Moment MomentOf(std::string_view date, std::string_view time) {
  std::string year(date.substr(6, 2));
  std::string wide = std::string(date.substr(0, 6)) + (ReadNumber(year) >= 90 ? "19" : "20") + year;
  long long minutes = DateToJulianDay(wide) * 1440LL +
                      WholeNumber(ReadNumber(time.substr(0, 2))) * 60 +
                      WholeNumber(ReadNumber(time.substr(3, 2)));
  return {std::string(date) + " " + std::string(time), minutes};
}

Moment Now() {
  return MomentOf(ShortDate(platform::DateText()), HourMinute(platform::TimeText()));
}

bool IsRecord(const std::string& record) { return record.size() >= kRecordTimeColumn + 5; }

// The day of a listing line's date or of a record's, counted as the calendar counts days.
long long DayOf(const std::string& line, size_t dateColumn) {
  return MomentOf(line.substr(dateColumn, 8), "00:00").minutes / 1440;
}

// One pass over the index for the newest record of each listed name. The records of a run come
// before those of the runs before it, and no file is recorded before the day of its own date: the
// pass ends at the first record older than the oldest listed file.
void ReadArrivalRecords(MovRun& run) {
  run.arrivalsRead = true;
  std::unordered_set<std::string> wanted;
  long long oldest = 0;
  for (const std::string& listed : run.listedLines) {
    wanted.insert(NameOf(listed));
    if (listed.size() < kListingTimeColumn + 5) continue;
    long long day = DayOf(listed, kListingDateColumn);
    if (oldest == 0 || day < oldest) oldest = day;
  }
  platform::TextFile file;
  if (platform::OpenForReading(file, Settings().IndexFile)) return;
  std::string line;
  while (!wanted.empty() && platform::ReadLine(file, line)) {
    if (IsRecord(line) && DayOf(line, kRecordDateColumn) < oldest) break;
    if (wanted.erase(NameOf(line))) run.arrivalRecords.emplace(NameOf(line), line);
  }
  platform::Close(file);
}

// The newest index record of one name, read on its own (a data file's, seldom wanted).
std::string NewestRecord(const std::string& name) {
  platform::TextFile file;
  if (platform::OpenForReading(file, Settings().IndexFile)) return {};
  std::string line, found;
  while (found.empty() && platform::ReadLine(file, line))
    if (NameOf(line) == name) found = line;
  platform::Close(file);
  return found;
}

Moment ArrivalOf(MovRun& run, const std::string& ticName, const std::string& listingLine) {
  if (!run.arrivalsRead) ReadArrivalRecords(run);
  auto record = run.arrivalRecords.find(ticName);
  if (record != run.arrivalRecords.end() && IsRecord(record->second))
    return MomentOf(record->second.substr(kRecordDateColumn, 8),
                    record->second.substr(kRecordTimeColumn, 5));
  if (listingLine.size() >= kListingTimeColumn + 5)
    return MomentOf(listingLine.substr(kListingDateColumn, 8),
                    listingLine.substr(kListingTimeColumn, 5));
  return Now();
}

// The date of the last alarm line that placed `name` in the safe directory, or empty.
std::string LastAlarmDate(const std::string& name) {
  platform::TextFile file;
  if (platform::OpenForReading(file, SafeAlarmPath(Settings().INDEX_DIR)))
    return {};
  const std::string placed = " " + name + " was placed in the Safe Directory";
  std::string line, date;
  while (platform::ReadLine(file, line))
    if (line.starts_with("On ") && line.size() > 11 && line.ends_with(placed))
      date = line.substr(3, 8);
  platform::Close(file);
  return date;
}

// True when S-ALARM.MSG already says that this TIC file waits too long: a line for its name
// written after it arrived. (A later TIC file of that name arrives after that line; and when the
// index has purged the record of its arrival, its time, from before, takes the record's place.)
bool AlarmedBefore(const std::string& ticName, const Moment& since) {
  constexpr size_t kStampLength = 20;  // "On 02-14-94 at 21:06"
  platform::TextFile file;
  if (platform::OpenForReading(file, SafeAlarmPath(Settings().INDEX_DIR)))
    return false;
  const std::string waited = " " + ticName + " has waited more than ";
  std::string line;
  bool found = false;
  while (!found && platform::ReadLine(file, line))
    found = line.starts_with("On ") && line.size() > kStampLength &&
            line.compare(kStampLength, waited.size(), waited) == 0 &&
            MomentOf(line.substr(3, 8), line.substr(15, 5)).minutes >= since.minutes;
  platform::Close(file);
  return found;
}

}  // namespace

std::string DivertedText(const std::string& waitsFor) {
  const std::string& safe = Settings().SAFE_DIR;
  if (safe.empty() || waitsFor.empty()) return {};
  if (platform::GetFileInfo(safe + waitsFor).kind != platform::FileKind::Regular) return {};
  std::string name = platform::DosName(safe + waitsFor);
  std::string shown = ShownHostName(waitsFor) + " was diverted to " + safe;
  std::string record = NewestRecord(name);
  if (IsRecord(record)) {
    std::string kind = record.substr(kRecordKindColumn, 7);
    std::string date = record.substr(kRecordDateColumn, 8);
    if (kind == "  Chg  ") return shown + " as changed on " + date;
    if (kind == "  Saf  ") return shown + " as a stopped overwrite on " + date;
  }
  std::string date = LastAlarmDate(name);
  return date.empty() ? std::string() : shown + " on " + date;
}

void SayPairWaits(MovRun& run, const std::string& ticName, const std::string& listingLine,
                  const std::string& reason) {
  Moment since = ArrivalOf(run, ticName, listingLine);
  std::string why = reason.empty() ? "it cannot go on yet" : reason;
  // The screen has 80 columns: the directory, the same for every TIC file, goes unsaid there.
  platform::PrintLine(ticName + " waits since " + since.text + ": " + why);
  WriteOpLine("Skip",
              ticName + " stays in " + Settings().HOLD_DIR + ": " + why + "; waiting since " +
                  since.text);
  long long waited = Now().minutes - since.minutes;
  if (Settings().TIC_WAIT <= 0 || waited <= Settings().TIC_WAIT * 60) return;
  if (AlarmedBefore(ticName, since)) return;
  WriteAlarm(Settings().INDEX_DIR,
             ticName + " has waited more than " + std::to_string(Settings().TIC_WAIT) +
                 " hours in " + Settings().HOLD_DIR + " (since " + since.text + "): " + why);
}

}  // namespace skav
