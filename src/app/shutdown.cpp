// The shutdown, in its fixed order. Each step is guarded on its own: a failed step is shown on
// the screen and the later steps still run, so that the busy semaphore goes whenever it can;
// the run then ends with status 1.
#include "app/app.h"
#include "config/config.h"
#include "events/events.h"
#include "mov/mov.h"
#include "services/culling.h"
#include "services/file_idioms.h"
#include "services/listing.h"
#include "services/system_log.h"
#include "services/text.h"

namespace skav {

namespace {

// Runs one step; a file failure is shown and remembered in `failed`.
template <typename Step>
void Guarded(Step step, bool& failed) {
  try {
    step();
  } catch (const platform::FileFailure& failure) {
    platform::ShowFailure(failure);
    failed = true;
  }
}

// The scratch listing may or may not exist: opening it for appending makes sure it does.
void RemoveScratchListing() { DeleteMaybeMissing(ListingPath()); }

void WriteLogFooter() {
  WriteSystemLog(" ");
  WriteSystemLog("SKAV down at " + platform::TimeText());
  WriteSystemLog(std::string(78, '-') + " ");
}

void CloseSystemLog() {
  std::string path = ctx.systemLog.path;
  platform::Must(platform::Close(ctx.systemLog), "closing", path);
}

void RestoreDirCmd() {
  if (!ctx.settings.SavedDirCmd.empty())
    platform::SetChildVariable("DIRCMD", ctx.settings.SavedDirCmd);
}

void RemoveBusySemaphore() {
  std::string path = ctx.settings.SEM_DIR + "SKAV.BSY";
  platform::Must(platform::DeleteFile(path), "deleting", path);
}

void SayGoodbye() {
  platform::PrintLine();
  platform::PrintLine("SKAV down at " + HourMinute(platform::TimeText()) + "...");
  platform::PrintLine();
}

}  // namespace

int Shutdown() {
  bool failed = false;
  Guarded(RemoveScratchListing, failed);
  Guarded(WriteLogFooter, failed);
  Guarded(CloseSystemLog, failed);
  RestoreDirCmd();
  Guarded(SignalBbsStart, failed);
  Guarded([] { CullLogs(MovFilesProcessed() > 0, ctx.upload.newListFound); }, failed);
  Guarded(RemoveBusySemaphore, failed);
  SayGoodbye();
  platform::Pause(1);
  return failed ? 1 : 0;
}

}  // namespace skav
