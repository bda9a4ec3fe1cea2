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

// Why a copy did not arrive: the platform's cause first; a copy that reported success is still
// measured, and one that is short (or no file) says how much arrived.
TEST(CopyFailure, TheCauseOrWhatArrived) {
  using platform::FileKind;
  auto file = [](FileKind kind, uint64_t size) {
    platform::FileInfo info;
    info.exists = kind != FileKind::Missing;
    info.kind = kind;
    info.isDirectory = kind == FileKind::Directory;
    info.size = size;
    return info;
  };
  const struct {
    platform::FileErrorCode code;
    platform::FileInfo copy;
    const char* failure;
  } cases[] = {
      {platform::kOk, file(FileKind::Regular, 8), ""},
      {platform::kDiskFull, file(FileKind::Missing, 0), "Disk full (61)"},
      {platform::kPermissionDenied, file(FileKind::Missing, 0), "Permission denied (70)"},
      {platform::kFileNotFound, file(FileKind::Missing, 0), "File not found (53)"},
      {platform::kFileExists, file(FileKind::Regular, 8), "File already exists (58)"},
      {platform::kOk, file(FileKind::Regular, 5), "5 of 8 bytes arrived"},
      {platform::kOk, file(FileKind::Missing, 0), "0 of 8 bytes arrived"},
      {platform::kOk, file(FileKind::Directory, 4096), "0 of 8 bytes arrived"},
  };
  for (const auto& c : cases) {
    CopyOutcome outcome{c.code, file(FileKind::Regular, 8), c.copy};
    EXPECT_EQ(CopyFailure(outcome), c.failure);
  }
}

}  // namespace
}  // namespace skav
