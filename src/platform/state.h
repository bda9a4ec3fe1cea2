// SPDX-License-Identifier: GPL-2.0-or-later
// Inside the platform layer: what the platform's modules keep between calls (the screen, the
// terminal, the signals, the caches, the layers of the table of host calls). It all hangs from
// `host.own`, which InitHost makes anew, so that every run and every test starts from a fresh
// state and nothing of an earlier one lingers in a file-scope variable.
//
// Each module keeps its state in a part of its own, of a type only it knows, made on its first
// use after InitHost.
#pragma once

#include <array>
#include <memory>

#include "platform/platform.h"

namespace skav::platform {

enum class StatePart {
  Terminal,    // terminal_posix.cpp
  Screen,      // screen.cpp
  Signals,     // signals.cpp
  Memory,      // memory.cpp
  Arrival,     // arrival.cpp
  Copy,        // copy_file.cpp
  Paths,       // paths.cpp
  Names,       // directory_names.cpp
  Changes,     // change_layer.cpp
  PowerCut,    // power_cut.cpp
  DryRun,      // dry_run.cpp
  Stack,       // host_calls.cpp
  RunUser,     // run_user.cpp
  Count
};

struct PlatformState {
  std::array<std::shared_ptr<void>, static_cast<size_t>(StatePart::Count)> parts;
};

// The module's part of the state, made (value-initialised) on its first use.
template <typename T>
T& OwnState(StatePart part) {
  if (!host.own) host.own = std::make_shared<PlatformState>();
  std::shared_ptr<void>& slot = host.own->parts[static_cast<size_t>(part)];
  if (!slot) slot = std::make_shared<T>();
  return *static_cast<T*>(slot.get());
}

}  // namespace skav::platform
