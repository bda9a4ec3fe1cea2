// SPDX-License-Identifier: GPL-2.0-or-later
// A fresh run for tests, fuzz targets and benchmarks: the run context, the settings and the
// command line back to their default values, every file the context held open flushed and
// closed; and the settings and command line for a test to fill, as start-up does.
#pragma once

#include <memory>

#include "config/config.h"
#include "services/run_context.h"

namespace skav::test {

inline RunSettings& Settings() { return SettingsForStartUp(); }
inline CommandLine& Switches() { return SwitchesForStartUp(); }
inline CheckState& Checks() { return ChecksForStartUp(); }

inline void FreshRun() {
  std::destroy_at(&ctx);
  std::construct_at(&ctx);
  Settings() = RunSettings{};
  Switches() = CommandLine{};
  Checks() = CheckState{};
}

}  // namespace skav::test
