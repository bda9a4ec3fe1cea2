// Unit tests of the run's pieces: the platform set up as for every unit test, and the run's
// state (settings, today's values, check counts, system log) emptied before and after.
#pragma once

#include "app/app.h"
#include "support/support.h"

namespace skav::test {

class RunStateTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    ResetRunState();
  }
  void TearDown() override {
    ResetRunState();
    PlatformTest::TearDown();
  }
};

}  // namespace skav::test
