// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/support.h"

namespace skav {
namespace {

TEST(Banner, PlainScreenTextAndDump) {
  test::ScratchDir dir;
  test::RunResult r = test::RunSkav({}, {"SKAV_PAUSE=0"}, dir.root);
  EXPECT_EQ(r.status, 0);
  std::string banner = "SKAV  v1.99h beta                         02-12-94\n";
  std::string rule;
  // The rule character takes three bytes in UTF-8, so rule.size() is 150 for 50 columns. The
  // substr lengths below count bytes, and their extra 1 takes in the newline that ends the rule.
  for (int i = 0; i < 50; ++i) rule += "═";
  EXPECT_EQ(r.output.substr(0, banner.size() + rule.size() + 1), banner + rule + "\n");
  EXPECT_EQ(r.screen.substr(0, banner.size() + rule.size() + 1), banner + rule + "\n");
  EXPECT_EQ(std::count(r.screen.begin(), r.screen.end(), '\n'), 25);
}

}  // namespace
}  // namespace skav
