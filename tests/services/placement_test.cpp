#include "services/placement.h"

#include "config/config.h"
#include "platform/platform.h"
#include "services/system_log.h"
#include "support/run_state.h"

namespace skav {
namespace {

class AlarmTest : public test::RunStateTest {
 protected:
  void SetUp() override {
    RunStateTest::SetUp();
    InitWith({"SKAV_CLOCK=02-12-1994 14:05:09"});
    test::MakeDirs(Path("IDX"));
    ctx.settings.INDEX_DIR = "C:\\IDX\\";
    ASSERT_EQ(platform::OpenForAppending(ctx.systemLog, "C:\\SKAV.LOG"), platform::kOk);
  }
};

TEST_F(AlarmTest, OneLinePerPlacedFileInCallOrder) {
  WriteSafeAlarm("NODELIST.A45");
  WriteSafeAlarm("FILES.ZIP");
  EXPECT_EQ(test::ReadFile(Path("IDX/S-ALARM.MSG")),
            "On 02-12-94 at 14:05 NODELIST.A45 was placed in the Safe Directory\r\n"
            "On 02-12-94 at 14:05 FILES.ZIP was placed in the Safe Directory\r\n");
}

TEST_F(AlarmTest, FailureIsShownAndLoggedAndTheRunGoesOn) {
  ctx.settings.INDEX_DIR = "C:\\NOWHERE\\";
  EXPECT_EQ(test::EndStatus([] { WriteSafeAlarm("INFO.TXT"); }), -1);
  platform::Close(ctx.systemLog);
  EXPECT_EQ(platform::ScreenRow(1), "SKAV: Path not found (76) opening C:\\NOWHERE\\S-ALARM.MSG");
  EXPECT_EQ(test::ReadFile(Path("SKAV.LOG")),
            "  SKAV: Path not found (76) opening C:\\NOWHERE\\S-ALARM.MSG\r\n");
}

}  // namespace
}  // namespace skav
