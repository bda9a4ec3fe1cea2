// The run header: today's values, the system log opened and headed, the screen header; and the
// work of the command.
#include "app/app.h"
#include "config/config.h"
#include "dup/dup.h"
#include "events/events.h"
#include "mov/mov.h"
#include "services/calendar.h"
#include "services/screen_header.h"
#include "services/system_log.h"

namespace skav {

void WriteLogHeader() {
  WriteSystemLog("SKAV was fired up on " + ctx.today.DayName + " " + platform::DateText() + " at " +
                 platform::TimeText());
  WriteSystemLog(" ");
  WriteSystemLog(" Using configuration file " + ctx.settings.ConfigPath);
  WriteSystemLog(" Command line = SKAV " + ctx.command.text);
  WriteSystemLog(" ");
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
  PrepareIndex();
  RunDupPass();
  ShowDupSummary();
}

void RunMovSequence() { RunMovPass(); }

void RunHeader() {
  platform::ClearScreen();
  ShowBanner();
  ComputeToday();
  ShowDateLine();
  platform::Must(platform::OpenForAppending(ctx.systemLog, ctx.settings.SystemLogPath), "opening",
                 ctx.settings.SystemLogPath);
  WriteLogHeader();
  ShowScreenHeader();  // the first date line shows only for a moment
}

void RunWork() {
  if (ctx.command.word == "DUP") {
    platform::PrintLine();
    RunDupSequence();
  } else {
    RunMovSequence();
  }
}

}  // namespace skav
