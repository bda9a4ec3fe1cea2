// SPDX-License-Identifier: GPL-2.0-or-later
// The stop signals SIGTERM, SIGINT and SIGHUP. The handler only records the first one; the run
// notices it at its next safe point, between two file operations, and ends through its shutdown.
// Interrupted system calls restart, so the file operation under way finishes.
#include <signal.h>

#include <string>

#include "platform/host_calls.h"
#include "platform/platform.h"
#include "platform/terminal.h"

namespace skav::platform {

namespace {

volatile sig_atomic_t pendingSignal = 0;
bool stopThrown = false;
bool finishing = false;

extern "C" void RecordStopSignal(int sig) {
  if (pendingSignal == 0) pendingSignal = sig;  // a later one: the run is already ending
}

}  // namespace

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

void CatchStopSignals() {
  pendingSignal = 0;
  stopThrown = false;
  finishing = false;
  struct sigaction action {};
  action.sa_handler = RecordStopSignal;
  action.sa_mask = StopSignals();
  action.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sys::sigaction(sig, &action, nullptr);
  // A reader of standard output that went away costs the screen text, never the run.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sys::sigaction(SIGPIPE, &ignore, nullptr);
}

int PendingSignal() { return pendingSignal; }

void StopIfSignalled() {
  if (finishing || stopThrown) return;
  if (int sig = pendingSignal) {
    stopThrown = true;
    throw RunSignalled{sig};
  }
}

void LetRunFinish() { finishing = true; }

int SignalStatus(int signal) { return 128 + signal; }

std::string SignalName(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "signal " + std::to_string(signal);
  }
}

}  // namespace skav::platform
