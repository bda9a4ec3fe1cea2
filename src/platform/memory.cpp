// SPDX-License-Identifier: GPL-2.0-or-later
// Out of memory: a reserve set aside at start-up is given back when an allocation first fails,
// so that the failure line can still be built, shown and logged on the way out.
#include <cstdlib>
#include <new>

#include "platform/platform.h"
#include "platform/state.h"

namespace skav::platform {

namespace {

constexpr size_t kReserveSize = 256 * 1024;

// Given back when the state goes (a new run, a new test).
struct Reserve {
  void* block = nullptr;
  Reserve() = default;
  Reserve(const Reserve&) = delete;
  Reserve& operator=(const Reserve&) = delete;
  ~Reserve() { std::free(block); }
};

Reserve& TheReserve() { return OwnState<Reserve>(StatePart::Memory); }

void OnOutOfMemory() {
  // From now on operator new throws at once, also inside this handler.
  std::set_new_handler(nullptr);
  Reserve& reserve = TheReserve();
  std::free(reserve.block);
  reserve.block = nullptr;
  throw std::bad_alloc();
}

}  // namespace

void KeepMemoryReserve() {
  Reserve& reserve = TheReserve();
  if (!reserve.block) reserve.block = std::malloc(kReserveSize);
  std::set_new_handler(OnOutOfMemory);
}

Failure OutOfMemoryFailure() { return Failure{kOutOfMemory, "", ""}; }

}  // namespace skav::platform
