// SPDX-License-Identifier: GPL-2.0-or-later
// Log culling at the end of a run, with the system log closed and the busy semaphore still held.
#include <algorithm>

#include "support/bbs.h"

namespace skav {
namespace {

TEST(CullingRun, SystemLogTrimmedToItsNewestLinesAtShutdown) {
  test::Bbs bbs;
  std::vector<std::string> config = test::Bbs::DefaultConfig();
  config.push_back("LOG_SIZE=5");
  bbs.WriteConfig(config);
  std::string old;
  for (int i = 1; i <= 30; ++i) old += "old line " + std::to_string(i) + "\r\n";
  bbs.WriteFile("BBS/LOGS/SKAV.LOG", old);
  test::RunResult r = bbs.Run({"DUP"});
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> lines = bbs.LogLines();
  ASSERT_EQ(lines.size(), 5u);
  // The run is longer than five lines: the first two of its header and its last three.
  EXPECT_EQ(lines[0], "SKAV was fired up on Saturday 02-12-1994 at 21:05:09");
  EXPECT_EQ(lines[3], "SKAV down at 21:05:09");
  EXPECT_EQ(lines[4], std::string(78, '-') + " ");
  EXPECT_FALSE(bbs.Exists("BBS/LOGS/SKAV.BAK"));
  EXPECT_FALSE(bbs.Exists("BBS/SEM/SKAV.BSY"));
  std::vector<std::string> screen = test::ScreenLines(r.output);
  EXPECT_NE(std::find(screen.begin(), screen.end(), "Culling C:\\BBS\\LOGS\\SKAV.LOG"), screen.end());
  // The MOV log is never culled on a DUP run.
  EXPECT_EQ(std::find(screen.begin(), screen.end(), "Culling C:\\BBS\\LOGS\\SMOV.LOG"), screen.end());
}

}  // namespace
}  // namespace skav
