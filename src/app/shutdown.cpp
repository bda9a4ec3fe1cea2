// SPDX-License-Identifier: GPL-2.0-or-later
// The shutdown, in its fixed order. Each step is guarded on its own: a failed step is shown on
// the screen (and logged while the log is open) and the later steps still run, so that the busy
// semaphore goes whenever it can; the run then ends with status 1. A stop signal no longer stops
// anything once the shutdown has begun: the run ends with the signal's status.
#include "app/app_internal.h"
#include "config/config.h"
#include "services/run_context.h"
#include "events/events.h"
#include "mov/mov.h"
#include "services/culling.h"
#include "services/file_idioms.h"
#include "services/listing.h"
#include "services/own_files.h"
#include "services/system_log.h"
#include "services/text.h"

namespace skav {

namespace {

// Runs one step; a file failure is shown and remembered in `failed`.
template <typename Step>
void Guarded(Step step, bool& failed) {
  try {
    step();
  } catch (const platform::Failure& failure) {
    ReportFailure(failure);
    failed = true;
  }
}

// The scratch listing may or may not exist: opening it for appending makes sure it does.
void RemoveScratchListing() { DeleteMaybeMissing(ListingPath(Settings().INDEX_DIR)); }

// A run stopped by a signal says so before its footer, on the screen and in the log.
void NoteStop() {
  int signal = platform::PendingSignal();
  if (signal == 0) return;
  std::string line = "Stopped by " + platform::SignalName(signal);
  if (platform::CursorColumn() != 1) platform::PrintLine();
  platform::PrintLine(line);
  WriteSystemLog(" " + line);
}

void CloseSystemLog() {
  platform::Must(platform::Close(ctx.systemLog));
}

void RestoreDirCmd() {
  if (!Settings().SavedDirCmd.empty())
    platform::SetChildVariable("DIRCMD", Settings().SavedDirCmd);
}

// The semaphore this run holds the lock of: deleted while still held, so that no run takes it for
// stale meanwhile; the lock goes either way (a file that stays is then stale for the next run).
void RemoveBusySemaphore() {
  platform::Must(platform::RemoveLockedFile());
}

// Everything the run changed is on the disk before the semaphore says it is over.
void MakeRunDurable() {
  platform::Must(platform::SyncChanges());
}

// The logs culled at the end: the MOV log after a MOV run that moved something, the upload
// master log after a DUP run that found a new upload list.
LogCulling RunLogCulling() {
  const RunSettings& s = Settings();
  return {.size = s.LOG_SIZE,
          .systemLog = s.SystemLogPath,
          .movLog = s.MovLogPath,
          .uploadLog = s.UploadLogPath,
          .movRun = Switches().command == Command::Mov,
          .movProcessedFiles = MovFilesProcessed() > 0,
          .newUploadListFound = ctx.upload.newListFound};
}

void SayGoodbye() {
  platform::PrintLine();
  platform::PrintLine("SKAV down at " + HourMinute(platform::TimeText()) + "...");
  platform::PrintLine();
}

}  // namespace

void ShowIgnoredInputAtEnd() {
  if (IgnoredInputLines(Settings().IdleLines).empty()) return;
  platform::PrintLine();
  ShowIgnoredInput(Settings().IdleLines);
}

int Shutdown() {
  platform::LetRunFinish();
  bool failed = false;
  Guarded(RemoveScratchListing, failed);
  Guarded(NoteStop, failed);
  Guarded(WriteLogFooter, failed);
  Guarded(CloseSystemLog, failed);
  RestoreDirCmd();
  Guarded(SignalBbsStart, failed);
  Guarded([] { CullLogs(RunLogCulling()); }, failed);
  Guarded(MakeRunDurable, failed);
  Guarded(RemoveBusySemaphore, failed);
  ShowIgnoredInputAtEnd();
  SayGoodbye();
  platform::Pause(1);
  if (failed) return kExitFailure;
  int signal = platform::PendingSignal();
  return signal != 0 ? platform::SignalStatus(signal) : kExitDone;
}

}  // namespace skav
