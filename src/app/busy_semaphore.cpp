// The busy semaphore SEM_DIR\SKAV.BSY: only one run works on the BBS at a time. A file left by
// an interrupted run can be declared stale with a key press within about twenty seconds.
#include "app/app.h"
#include "config/config.h"
#include "services/screen_header.h"

namespace skav {

namespace {

std::string SemaphorePath() { return ctx.settings.SEM_DIR + "SKAV.BSY"; }

// Creates the semaphore when no file holds it; false when another run holds it. The creation
// is one step, so of two runs that start together only one can win.
bool CreateSemaphore() {
  if (platform::FileExists(SemaphorePath())) return false;
  platform::FileErrorCode code = platform::CreateNewFile(SemaphorePath());
  if (code == platform::kFileExists) return false;
  platform::Must(code, "creating", SemaphorePath());
  return true;
}

void WarnOfSemaphore() {
  PrintTitle(ctx.settings.SEM_DIR + "SKAV.BSY detected...");
  platform::PrintLine();
  platform::Print("Hit any Key to reset and run ");
}

// Twenty seconds, a dot and a beep for each; true when a key was pressed (and taken).
bool WaitForResetKey() {
  for (int count = 1; count <= 20; ++count) {
    platform::Beep();
    platform::Print(".");
    platform::Pause(1);
    if (platform::TakeKey()) return true;
  }
  return false;
}

// The operator declared the file stale. One that has gone meanwhile needs no deleting.
void ResetSemaphore() {
  platform::FileErrorCode code = platform::DeleteFile(SemaphorePath());
  if (code != platform::kFileNotFound) platform::Must(code, "deleting", SemaphorePath());
  platform::PrintLine();
}

}  // namespace

void TakeBusySemaphore() {
  while (!CreateSemaphore()) {
    WarnOfSemaphore();
    if (!WaitForResetKey()) platform::EndRun(0);  // the other run goes on holding it
    ResetSemaphore();
  }
}

}  // namespace skav
