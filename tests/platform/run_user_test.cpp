// SPDX-License-Identifier: GPL-2.0-or-later
// The change of user of a run started as root, in memory: the process itself never changes, and
// the calls it makes are seen.
#include <algorithm>

#include "platform/platform.h"
#include "support/memory_fs.h"
#include "support/support.h"

namespace skav::platform {
namespace {

class RunUserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::UseMemoryFs();
    InitHost({"SKAV_DRIVE_C=/", "SKAV_PAUSE=0"}, false);
    test::MemoryDirectory("/BBS");
  }
  void TearDown() override {
    test::StopUsingMemoryFs();
    InitHost({}, false);
  }
  static bool Called(const char* name) {
    const std::vector<std::string>& calls = test::MemoryCalls();
    return std::find(calls.begin(), calls.end(), name) != calls.end();
  }
};

TEST_F(RunUserTest, OnlyRootOnAnotherUsersTreeAsksToChange) {
  const struct {
    const char* what;
    unsigned user;
    unsigned owner;
  } cases[] = {
      {"not root", 1000, 64000},
      {"root on root's tree", 0, 0},
  };
  for (const auto& c : cases) {
    test::MemoryUser(c.user);
    test::MemoryOwner("/BBS", c.owner, c.owner);
    test::ForgetMemoryCalls();
    OwnerChange change;
    EXPECT_EQ(CodeOf(BecomeOwnerOf("C:\\BBS", change)), kOk) << c.what;
    EXPECT_FALSE(change.changed) << c.what;
    EXPECT_EQ(change.user, "") << c.what;
    EXPECT_FALSE(Called("setgroups")) << c.what;
  }
}

// The groups go first, so a refusal there changes nothing at all; the owner is named by number
// when it has no user name.
TEST_F(RunUserTest, ARefusedChangeReturnsItsCodeAndNamesTheOwner) {
  test::MemoryUser(0);
  test::MemoryOwner("/BBS", 64000, 64001);
  test::ForgetMemoryCalls();
  OwnerChange change;
  EXPECT_EQ(CodeOf(BecomeOwnerOf("C:\\BBS", change)), kPermissionDenied);
  EXPECT_FALSE(change.changed);
  EXPECT_EQ(change.user, "#64000");
  EXPECT_EQ(change.uid, 64000u);
  EXPECT_EQ(change.gid, 64001u);
  EXPECT_TRUE(Called("setgroups"));
  EXPECT_FALSE(Called("setuid"));
}

}  // namespace
}  // namespace skav::platform
