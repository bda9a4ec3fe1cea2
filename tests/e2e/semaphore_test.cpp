#include <sys/stat.h>

#include "support/bbs.h"

namespace skav {
namespace {

using test::ScreenLines;

const std::string kTwentyDots(20, '.');

TEST(BusySemaphore, FreeRunTakesItAndGivesItBack) {
  test::Bbs bbs;
  test::RunResult r = bbs.Run({"DUP"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output.find("detected"), std::string::npos);
  EXPECT_EQ(bbs.LogLines().size(), test::kEmptyDupLogLines);
  EXPECT_FALSE(bbs.Exists("BBS/SEM/SKAV.BSY"));
}

TEST(BusySemaphore, HeldAndNobodyResetsIt) {
  test::Bbs bbs;
  bbs.WriteFile("BBS/SEM/SKAV.BSY", "");
  test::RunResult r = bbs.Run({"DUP"});
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> expected = {
      "SKAV  v1.99h beta                         02-12-94",
      "══════════════════════════════════════════════════",
      "",  // rows 3 to 21 were blanked after the checks
      "C:\\BBS\\SEM\\SKAV.BSY detected...",
      "",
      "Hit any Key to reset and run " + kTwentyDots,
  };
  expected.resize(25);
  EXPECT_EQ(ScreenLines(r.screen), expected);
  EXPECT_TRUE(bbs.Exists("BBS/SEM/SKAV.BSY"));
  EXPECT_EQ(bbs.LogLines().size(), 0u);  // nothing logged
}

TEST(BusySemaphore, KeyDuringTheFifthPauseResetsIt) {
  test::Bbs bbs;
  bbs.WriteFile("BBS/SEM/SKAV.BSY", "left by a run that was stopped");
  test::RunResult r = bbs.Run({"MOV"}, {"SKAV_KEYS=5"});
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> lines = ScreenLines(r.output);
  auto warning = std::find(lines.begin(), lines.end(), "C:\\BBS\\SEM\\SKAV.BSY detected...");
  ASSERT_NE(warning, lines.end()) << r.output;
  ASSERT_LT(warning + 2, lines.end());
  EXPECT_EQ(warning[2], "Hit any Key to reset and run .....");
  EXPECT_EQ(warning[3], "SKAV  v1.99h beta                         02-12-94");  // the header
  EXPECT_EQ(bbs.LogLines().size(), 12u);  // with the four lines of a MOV pass that found nothing
  EXPECT_FALSE(bbs.Exists("BBS/SEM/SKAV.BSY"));  // the new one, removed by the shutdown
}

TEST(BusySemaphore, EmptySemaphoreDirectoryIsTheCurrentDirectory) {
  test::Bbs bbs;
  std::vector<std::string> config = bbs.DefaultConfig();
  config.erase(std::find(config.begin(), config.end(), "SEM_DIR=C:\\BBS\\SEM\\"));
  bbs.WriteConfig(config);
  bbs.WriteFile("BBS/SKAV.BSY", "");
  test::RunResult r = bbs.Run({"DUP"});
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> dump = ScreenLines(r.screen);
  EXPECT_EQ(dump[3], "SKAV.BSY detected...");
  EXPECT_EQ(dump[5], "Hit any Key to reset and run " + kTwentyDots);
  EXPECT_NE(r.output.find("SEM_DIR= ...OK"), std::string::npos);

  test::RunResult reset = bbs.Run({"DUP"}, {"SKAV_KEYS=1"});
  EXPECT_EQ(reset.status, 0);
  EXPECT_FALSE(bbs.Exists("BBS/SKAV.BSY"));
  EXPECT_EQ(bbs.LogLines().size(), test::kEmptyDupLogLines);
}

TEST(BusySemaphore, PresentButUnreadableCountsAsHeld) {
  // A file that cannot be opened for reading still blocks the creation: of two runs that start
  // together, the one that does not create the file takes the warning.
  test::Bbs bbs;
  test::MakeDirs(bbs.Host("BBS/SEM/SKAV.BSY"));
  test::RunResult r = bbs.Run({"DUP"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ScreenLines(r.screen)[5], "Hit any Key to reset and run " + kTwentyDots);
  EXPECT_EQ(bbs.LogLines().size(), 0u);
}

}  // namespace
}  // namespace skav
