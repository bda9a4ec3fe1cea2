// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/testing.h"
#include "services/system_log.h"

#include "support/run_state.h"

namespace skav {
namespace {

// Writes a real log through the system log and makes the third write fail with a disk-full fault.
// The checks cover the failure's text and the file left behind.
class SystemLogTest : public test::RunStateTest {};

TEST_F(SystemLogTest, AppendsLinesAndFailsTheRunOnAWriteError) {
  test::WriteFile(Path("SKAV.LOG"), "old\r\n");
  // The third line written is refused.
  platform::SetFaultRule(
      platform::FaultRule{platform::Change::Write, "SKAV.LOG", 3, platform::kDiskFull});
  ASSERT_EQ(platform::CodeOf(platform::OpenForAppending(ctx.systemLog, "SKAV.LOG")), platform::kOk);
  // Adds to the old content; a line of one blank is written too, as " " and CR LF.
  WriteSystemLog("one");
  WriteSystemLog(" ");
  try {
    WriteSystemLog("lost");
    ADD_FAILURE() << "no failure";
  } catch (const platform::Failure& f) {
    EXPECT_EQ(platform::FailureLine(f), "SKAV: Disk full (61) writing SKAV.LOG");
  }
  platform::Close(ctx.systemLog);
  EXPECT_EQ(test::ReadFile(Path("SKAV.LOG")), "old\r\none\r\n \r\n");
}

}  // namespace
}  // namespace skav
