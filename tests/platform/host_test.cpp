#include <cstdio>

#include "platform/platform.h"
#include "support/support.h"

namespace skav::platform {
namespace {

class HostTest : public test::PlatformTest {};

TEST_F(HostTest, KeysPressedDuringChosenPauses) {
  InitWith({"SKAV_KEYS=2, 4"});
  Pause(1);
  EXPECT_FALSE(TakeKey());
  Pause(1);  // the second pause: a key is pressed and stays waiting
  EXPECT_TRUE(TakeKey());
  EXPECT_FALSE(TakeKey());
  Pause(1);
  Pause(1);
  Pause(1);  // a waiting key ends this pause at once and is still there
  EXPECT_TRUE(TakeKey());
  EXPECT_EQ(host.pauses, 5);
}

TEST_F(HostTest, FaultRuleRefusesTheChangeItNames) {
  test::MakeDirs(Path("SAFE"));
  test::MakeDirs(Path("SAFEKEEP"));
  const struct {
    FaultRule rule;
    bool refusedFirst;   // the rename of A.TXT into SAFE\A.TXT
    bool refusedSecond;  // then that of B.TXT into SAFE\B.TXT
  } cases[] = {
      {{Change::Rename, "C:\\SAFE\\", 1, kDiskFull}, true, false},   // the next into the directory
      {{Change::Rename, "C:\\SAFE\\", 2, kDiskFull}, false, true},   // the second
      {{Change::Rename, "SAFE\\B.TXT", 1, kDiskFull}, false, true},  // one file
      {{Change::Rename, "", 1, kDiskFull}, true, false},             // any file
      {{Change::Rename, "C:\\SAFEKEEP\\", 1, kDiskFull}, false, false},
      {{Change::Rename, "C:\\SAFE", 1, kDiskFull}, false, false},  // the directory itself
      {{Change::Delete, "C:\\SAFE\\", 1, kDiskFull}, false, false},
      {{Change::Create, "C:\\SAFE\\", 1, kDiskFull}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule.path + " " + std::to_string(c.rule.nth));
    for (const char* name : {"A.TXT", "B.TXT"}) {
      std::remove(Path(std::string("SAFE/") + name).c_str());
      test::WriteFile(Path(name), name);
    }
    host.fault = c.rule;
    EXPECT_EQ(RenameFile("A.TXT", "SAFE\\A.TXT"), c.refusedFirst ? kDiskFull : kOk);
    EXPECT_EQ(RenameFile("B.TXT", "SAFE\\B.TXT"), c.refusedSecond ? kDiskFull : kOk);
    EXPECT_EQ(host.fault.has_value(), !c.refusedFirst && !c.refusedSecond);
    host.fault.reset();
  }
}

TEST_F(HostTest, FixedClock) {
  InitWith({"SKAV_CLOCK=02-12-1994 14:05:09"});
  EXPECT_EQ(DateText(), "02-12-1994");
  EXPECT_EQ(TimeText(), "14:05:09");
  for (const char* bad : {"2-12-1994 14:05:09", "02-12-1994", "13-01-1994 00:00:00",
                          "02-12-1994 24:00:00", "02/12/1994 14:05:09"}) {
    std::string date, time;
    EXPECT_FALSE(ParseClockSetting(bad, date, time)) << bad;
  }
  InitWith({"SKAV_CLOCK=junk"});  // a malformed setting leaves the system clock
  EXPECT_EQ(DateText().size(), 10u);
  EXPECT_EQ(TimeText()[2], ':');
}

TEST_F(HostTest, ChildEnvironment) {
  SetChildVariable("DIRCMD", "/O/P");
  std::string value;
  ASSERT_TRUE(ChildVariable("DIRCMD", value));
  EXPECT_EQ(value, "/O/P");
  bool seen = false;
  for (const std::string& e : EnvironmentEntries()) seen |= e == "DIRCMD=/O/P";
  EXPECT_TRUE(seen);
  RemoveChildVariable("DIRCMD");
  EXPECT_FALSE(ChildVariable("DIRCMD", value));
}

TEST_F(HostTest, HostSettingsAreRead) {
  InitWith({"SKAV_DRIVE_d=/srv/bbs/", "SKAV_DOSVER=4DOS 4.01", "SKAV_SCREEN=S.TXT",
            "SKAV_CRASH_AT=12"});
  EXPECT_EQ(host.settings.driveRoot['D' - 'A'], "/srv/bbs");
  EXPECT_EQ(host.settings.dosVersion, "4DOS 4.01");
  EXPECT_EQ(DirPrintLayout(), "450");
  EXPECT_EQ(host.settings.screenFile, "S.TXT");
  EXPECT_EQ(host.settings.crashAt, 12);
  EXPECT_TRUE(host.settings.pausesOff);
}

}  // namespace
}  // namespace skav::platform
