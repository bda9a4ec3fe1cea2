// SPDX-License-Identifier: GPL-2.0-or-later
// Run control: the entry of the program. It runs the command line and help screens, start-up,
// the busy semaphore, the run header, the command's work and the shutdown in that order (their
// steps are declared in app_internal.h, for app and its tests). A run that ends early (help, a
// failure screen, a held semaphore, an unguarded failure) ends from wherever it is, through
// platform::EndRun or a Failure.
#pragma once

#include <string_view>

namespace skav {

// The whole run: sets up the host, runs, and turns every end into an exit status.
int RunProgram(int argc, char** argv);

// The run of a command tail on a host already set up: start-up, then RunFromTheSemaphore. Every
// end becomes an exit status: kExitDone, kExitBusy, kExitConfiguration, kExitFailure (the failure
// line shown and logged), or 128 + the signal of a stop.
int RunCommandTail(std::string_view commandTail);

}  // namespace skav
