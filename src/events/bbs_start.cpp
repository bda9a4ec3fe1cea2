// SPDX-License-Identifier: GPL-2.0-or-later
// The BBS start semaphore: at the end of every run RUNBBS.NOW is made to say whether the BBS may
// start now, because all awaited mail has arrived (REC_ALL) or because the clock is inside the
// daily window (START_BBS for BBS_RUN hours). Unused, the file is left alone.
#include "config/config.h"
#include "events/events_internal.h"
#include "services/own_files.h"
#include "services/text.h"

namespace skav {

namespace {

// Columns `first` to `first` + `width` - 1 (from 1) of a text; shorter or empty past its end.
std::string_view Columns(std::string_view text, size_t first, size_t width) {
  return first > text.size() ? std::string_view() : text.substr(first - 1, width);
}

bool StartSettingsUsed() {
  return Settings().REC_ALL || !Settings().START_BBS.empty() || Settings().BBS_RUN != 0;
}

}  // namespace

double MinutesOf(std::string_view timeText) {
  return 60 * ReadNumber(Columns(timeText, 1, 2)) + ReadNumber(Columns(timeText, 4, 2));
}

bool InsideStartWindow() {
  if (Settings().START_BBS.empty() || !(Settings().BBS_RUN > 0)) return false;
  double start = MinutesOf(Settings().START_BBS);
  double end = start + 60 * Settings().BBS_RUN;
  double now = MinutesOf(platform::TimeText());
  return start <= now && now <= end;
}

bool AllMailReceived() {
  MakeSureExists(ReceivedNotPath());
  return CountNonEmptyLines(ReceivedNotPath()) == 0;
}

void SignalBbsStart() {
  if (!StartSettingsUsed()) return;
  const std::string semaphore = Settings().SEM_DIR + kBbsStartName;
  DeleteMaybeMissing(semaphore);
  if ((Settings().REC_ALL && AllMailReceived()) || InsideStartWindow())
    MakeSureExists(semaphore);  // an empty file
}

}  // namespace skav
