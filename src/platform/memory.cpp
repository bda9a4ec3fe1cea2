// SPDX-License-Identifier: GPL-2.0-or-later
// Out of memory: a reserve set aside at start-up is given back when an allocation first fails,
// so that the failure line can still be built, shown and logged on the way out.
#include <cstdlib>
#include <new>

#include "platform/platform.h"

namespace skav::platform {

namespace {

constexpr size_t kReserveSize = 256 * 1024;

void* reserve = nullptr;

void OnOutOfMemory() {
  std::free(reserve);
  reserve = nullptr;
  std::set_new_handler(nullptr);  // from now on, operator new throws at once
  throw std::bad_alloc();
}

}  // namespace

void KeepMemoryReserve() {
  if (!reserve) reserve = std::malloc(kReserveSize);
  std::set_new_handler(OnOutOfMemory);
}

Failure OutOfMemoryFailure() { return Failure{kOutOfMemory, "", ""}; }

}  // namespace skav::platform
