// SPDX-License-Identifier: GPL-2.0-or-later
// Pauses and key checks. A pause waits its seconds or until a key is pressed, and the key stays
// waiting for the next key check. SKAV_KEYS presses a key during chosen pauses; SKAV_PAUSE=0
// ends every pause at once; a pending stop signal ends it too, so that the run can end.
#include <algorithm>

#include "platform/platform.h"
#include "platform/terminal.h"

namespace skav::platform {

void Pause(int seconds) {
  FlushOutput();
  ++host.pauses;
  const auto& presses = host.settings.keyPauses;
  if (std::find(presses.begin(), presses.end(), host.pauses) != presses.end()) {
    ++host.keysWaiting;  // pressed during this pause: it ends at once
    return;
  }
  if (host.settings.pausesOff || seconds <= 0 || host.keysWaiting > 0) return;
  WaitForKeyOrSignal(seconds, host.stdinTerminal && KeyboardWatched());
}

bool TakeKey() {
  if (host.keysWaiting > 0) {
    --host.keysWaiting;
    return true;
  }
  return KeyFromTerminal(true);
}

bool KeysPossible() { return host.stdinTerminal || !host.settings.keyPauses.empty(); }

}  // namespace skav::platform
