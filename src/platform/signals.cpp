// SPDX-License-Identifier: GPL-2.0-or-later
// The stop signals SIGTERM, SIGINT and SIGHUP. The handler only records the first one; the run
// notices it at its next safe point, between two file operations, and ends through its shutdown.
// Interrupted system calls restart, so the file operation under way finishes.
#include <signal.h>

#include <string>

#include "platform/host_calls.h"
#include "platform/platform.h"
#include "platform/state.h"
#include "platform/terminal.h"

namespace skav::platform {

namespace {

// Where the run is in its ending: the stop thrown once, or the shutdown begun. (The signal
// itself is recorded in `host`, whose place never changes, since the handler writes it.)
struct Ending {
  bool stopThrown = false;
  bool finishing = false;
};

Ending& TheEnding() { return OwnState<Ending>(StatePart::Signals); }

extern "C" void RecordStopSignal(int sig) {
  if (host.pendingSignal == 0) host.pendingSignal = sig;  // a later one: the run is already ending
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
  host.pendingSignal = 0;
  TheEnding() = Ending{};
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

int PendingSignal() { return host.pendingSignal; }

void StopIfSignalled() {
  Ending& ending = TheEnding();
  if (ending.finishing || ending.stopThrown) return;
  if (int sig = host.pendingSignal) {
    ending.stopThrown = true;
    throw RunSignalled{sig};
  }
}

void LetRunFinish() { TheEnding().finishing = true; }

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
