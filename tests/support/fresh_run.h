// SPDX-License-Identifier: GPL-2.0-or-later
// A fresh run for tests, fuzz targets and benchmarks: the run context back to its default value,
// every file it held open flushed and closed.
#pragma once

#include <memory>

#include "services/run_context.h"

namespace skav::test {

inline void FreshRun() {
  std::destroy_at(&ctx);
  std::construct_at(&ctx);
}

}  // namespace skav::test
