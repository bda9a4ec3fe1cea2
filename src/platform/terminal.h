// Inside the platform layer: the screen model's link to standard output and the terminal.
#pragma once

#include <string_view>

namespace skav::platform {

void ResetScreen();    // blank screen, cursor home, grey, no beeps counted
void StartTerminal();  // raw keyboard, scroll region, signal handlers (when terminals)
void StopTerminal();   // flush and put the terminal back
void FlushOutput();    // pending standard output to the host

// Output of the screen operations: plain text when standard output is no terminal, the same
// plus ANSI/VT control sequences when it is.
void EmitText(std::string_view utf8);
void EmitControl(std::string_view sequence);  // terminal only

}  // namespace skav::platform

namespace skav::platform {

// A key from the raw terminal keyboard: true when one is waiting; `take` consumes it.
bool KeyFromTerminal(bool take);

// Waits up to `seconds` for a terminal key (not consumed); true when one came.
bool WaitForTerminalKey(int seconds);

}  // namespace skav::platform
