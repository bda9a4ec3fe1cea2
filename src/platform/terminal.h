// SPDX-License-Identifier: GPL-2.0-or-later
// Inside the platform layer: the screen model's link to standard output and the terminal.
#pragma once

#include <signal.h>

#include <string_view>

namespace skav::platform {

void ResetScreen();    // blank screen, cursor home, grey, no beeps counted, no plain line open
void StartTerminal();  // stop signals caught; raw keyboard and scroll region when terminals
void StopTerminal();   // ends the open plain line, flushes and puts the terminal back
void FlushOutput();    // pending standard output (and the open plain line so far) to the host
void DiscardOutput();  // forgets pending standard output (a new screen model starts)

// Output of the screen operations: plain text when standard output is no terminal, the same
// plus ANSI/VT control sequences when it is.
void EmitText(std::string_view utf8);
void EmitControl(std::string_view sequence);  // terminal only

// Plain text without a terminal: ends the line being written (with LF, when it is kept), or
// hands what it shows so far to the output and leaves it open.
void EndPlainLine();
void SendOpenPlainLine();

}  // namespace skav::platform

namespace skav::platform {

// A key from the raw terminal keyboard: true when one is waiting; `take` consumes it.
bool KeyFromTerminal(bool take);

// True when the raw terminal keyboard is in use.
bool KeyboardWatched();

// Waits up to `seconds`, or until a terminal key arrives (with `watchKeyboard`; not consumed),
// or until a stop signal is pending, whichever comes first; true when a key came.
bool WaitForKeyOrSignal(int seconds, bool watchKeyboard);

// The stop signals SIGTERM, SIGINT and SIGHUP.
sigset_t StopSignals();

}  // namespace skav::platform
