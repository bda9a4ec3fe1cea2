// SPDX-License-Identifier: GPL-2.0-or-later
// Unit tests of the run's pieces: the platform set up as for every unit test, and the run
// context fresh before and after.
#pragma once

#include <string>

#include "platform/platform.h"
#include "support/fresh_run.h"
#include "support/support.h"

namespace skav::test {

class RunStateTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    FreshRun();
  }
  void TearDown() override {
    FreshRun();
    PlatformTest::TearDown();
  }
};

// Runs a piece of the run that may end it: the status it ends the run with, 1 for a file
// failure (its line then goes to `failureLine`), -1 when it returns.
template <typename Part>
int EndStatus(Part part, std::string* failureLine = nullptr) {
  try {
    part();
  } catch (const platform::RunEnded& end) {
    return end.status;
  } catch (const platform::Failure& failure) {
    if (failureLine) *failureLine = platform::FailureLine(failure);
    return 1;
  }
  return -1;
}

}  // namespace skav::test
