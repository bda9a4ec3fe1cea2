// SPDX-License-Identifier: GPL-2.0-or-later
// The run header: today's values, the system log opened and headed, the screen header; and the
// work of the command.
#include "app/app_internal.h"
#include "config/config.h"
#include "services/run_context.h"
#include "dup/dup.h"
#include "events/events.h"
#include "mov/mov.h"
#include "services/calendar.h"
#include "services/screen_header.h"
#include "services/system_log.h"
#include "services/text.h"

namespace skav {

void WriteLogHeader() {
  WriteSystemLog("SKAV was fired up on " + ctx.today.DayName + " " + platform::DateText() + " at " +
                 platform::TimeText());
  WriteSystemLog(" ");
  WriteSystemLog(" Using configuration file " + Settings().ConfigPath);
  WriteSystemLog(" Command line = SKAV " + Switches().text);
  WriteSystemLog(" ");
}

void WriteLogFooter() {
  WriteSystemLog(" ");
  WriteSystemLog("SKAV down at " + platform::TimeText());
  WriteSystemLog(std::string(78, '-') + " ");
}

void LogIgnoredInput() {
  for (const std::string& line : IgnoredInputLines(Settings().IdleLines))
    WriteSystemLog(" " + line);
}

void LogFailedChecks() {
  const std::string& path = Settings().SystemLogPath;
  if (path.empty() || platform::OpenForAppending(ctx.systemLog, path)) return;
  try {
    ComputeToday();
    WriteLogHeader();
    for (const std::string& line : Checks().Lines) WriteSystemLog(" " + line);
    for (const std::string& line : IgnoredInputLines(Settings().IdleLines))
      WriteSystemLog(" " + line);
    WriteSystemLog(NumberText(Checks().CheckFailures) +
                   " check(s) failed: the run ends before any file is touched.");
    WriteLogFooter();
  } catch (const platform::Failure& failure) {
    ReportFailure(failure);  // the screen has the check lines all the same
  }
  platform::Close(ctx.systemLog);
}

namespace {

bool StopPending() { return platform::PendingSignal() != 0; }

}  // namespace

void RunDupSequence() {
  CompleteInterruptedRotation();
  if (DetectUpload()) RotateReceiptLists();  // a new list is taken in whole or not at all
  if (StopPending()) return;
  SearchInbound();
  if (StopPending()) return;
  RunDup();
}

void RunMovSequence() { RunMovPass(); }

void RunHeader() {
  platform::ClearScreen();
  ShowBanner();
  ComputeToday();
  ShowDateLine();
  platform::Must(platform::OpenForAppending(ctx.systemLog, Settings().SystemLogPath));
  WriteLogHeader();
  ShowScreenHeader();  // the first date line shows only for a moment
}

void RunWork() {
  if (Switches().command == Command::Dup) {
    platform::PrintLine();
    RunDupSequence();
  } else {
    RunMovSequence();
  }
}

}  // namespace skav
