// SPDX-License-Identifier: GPL-2.0-or-later
// The busy semaphore SEM_DIR\SKAV.BSY: only one run works on the BBS at a time. The file stays
// empty and its presence counts, since other software tests for it; the run that creates it also
// holds its lock for its whole life, and the kernel drops that lock however the run ends. So a
// file that nobody holds was left by a run that is gone: it is reset at once. A file held by a
// live run is never reset, by a key neither. Where the file system refuses locks only presence
// counts, and the operator may declare the file stale with a key within about twenty seconds.
#include "app/app_internal.h"
#include "config/config.h"
#include "services/own_files.h"
#include "services/screen_header.h"
#include "services/system_log.h"

namespace skav {

namespace {

std::string SemaphorePath() { return Settings().SEM_DIR + kBusySemaphoreName; }

// Creates and locks the semaphore when no file holds its name; false when one does. The creation
// is one step, so of two runs that start together only one can win.
bool CreateSemaphore() {
  std::optional<platform::Failure> failed = platform::CreateLockedFile(SemaphorePath());
  if (platform::CodeOf(failed) == platform::kFileExists) return false;
  platform::Must(failed);
  return true;
}

// Twenty seconds, a dot and a beep for each; true when a key was pressed (and taken). A stop
// signal ends the wait and the run: nothing is held yet.
bool WaitForResetKey() {
  for (int count = 1; count <= 20; ++count) {
    platform::Beep();
    platform::Print(".");
    platform::Pause(1);
    platform::StopIfSignalled();
    if (platform::TakeKey()) return true;
  }
  return false;
}

void ShowDetected() {
  PrintTitle(SemaphorePath() + " detected...");
  platform::PrintLine();
}

// The prompt says what a key does: where locks count it only looks again, since a live run is
// never reset; where they are refused it declares the file stale.
void WarnOfSemaphore(std::string_view keyDoes) {
  ShowDetected();
  platform::Print("Hit any Key to " + std::string(keyDoes) + " ");
}

[[noreturn]] void EndBusy() {
  if (platform::CursorColumn() != 1) platform::PrintLine();
  platform::PrintLine("Another run holds it: this run ends.");
  platform::EndRun(kExitBusy);
}

// A live run holds the file. Without a keyboard nobody can answer, so the run ends at once; with
// one, the warning and the wait as always, but after a key the file is looked at again, and a
// run still holding it ends this one.
void AnswerLiveHolder(bool& keyTaken) {
  if (keyTaken) EndBusy();
  if (!platform::KeysPossible()) {
    ShowDetected();
    EndBusy();
  }
  WarnOfSemaphore("look again");
  if (!WaitForResetKey()) EndBusy();
  platform::PrintLine();
  keyTaken = true;
}

// Without locks: the warning, the wait, and on a key the file deleted (one that has gone
// meanwhile needs no deleting); without a key the other run goes on holding it.
void OfferResetByKey() {
  WarnOfSemaphore("reset and run");
  if (!WaitForResetKey()) platform::EndRun(kExitBusy);
  std::optional<platform::Failure> deleted = platform::DeleteFile(SemaphorePath());
  if (platform::CodeOf(deleted) != platform::kFileNotFound) platform::Must(deleted);
  platform::PrintLine();
}

// The file is this run's now (TakeOverStaleLock): deleted while still held, so that no other run
// takes it meanwhile, and created anew, empty, by the next attempt.
void ResetStaleSemaphore() {
  platform::Must(platform::RemoveLockedFile());
  platform::PrintLine(StaleResetText());
}

}  // namespace

std::string StaleResetText() { return "Stale " + SemaphorePath() + " reset: no run holds it."; }

SemaphoreTaking TakeBusySemaphore() {
  SemaphoreTaking taking = SemaphoreTaking::Free;
  bool keyTaken = false;
  for (;;) {
    platform::StopIfSignalled();
    if (CreateSemaphore()) return taking;
    switch (platform::TakeOverStaleLock(SemaphorePath())) {
      case platform::LockProbe::Absent:  // gone meanwhile: its run ended
        break;
      case platform::LockProbe::Stale:
        ResetStaleSemaphore();
        taking = SemaphoreTaking::StaleReset;
        break;
      case platform::LockProbe::HeldByLiveRun:
        AnswerLiveHolder(keyTaken);
        break;
      case platform::LockProbe::NoLocks:
        OfferResetByKey();
        break;
      case platform::LockProbe::NotARegularFile:
        // A directory, link or device is nothing a run creates: it is never followed or
        // removed, and no run can go on until the sysop has looked.
        platform::FailRun(platform::kAccessError, "creating", SemaphorePath());
      case platform::LockProbe::Unreadable:
        // Perhaps another user's run holds it: it cannot be told, so nothing is reset.
        platform::FailRun(platform::kPermissionDenied, "opening", SemaphorePath());
    }
  }
}

void LogStaleReset() { WriteSystemLog(" " + StaleResetText()); }

}  // namespace skav
