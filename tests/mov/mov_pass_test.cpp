/*
 * Checks how the MOV command line yields a count limit, a file specification and TIC mode, and how
 * the match line of a TIC pair is laid out. These are plain tests without a fixture, so the one
 * that changes the shared ctx resets its command itself.
 */
#include "mov_test_support.h"

namespace skav {
namespace {

TEST(MovPass, CountLimitAndCountText) {
  // Digits are joined across blanks, so "MOV 2 5" gives 25, and a point ends the number, so
  // "MOV2.5" gives 2. A limit of 500 reads as " all", even when typed.
  const struct {
    std::string commandLine;
    long long limit;
    std::string text;
  } cases[] = {
      {"MOV", 500, " all"},         {"MOV5", 5, " 5"},         {"MOV500", 500, " all"},
      {"MOV25 -P", 25, " 25"},      {"MOV -FTIC", 500, " all"}, {"MOV 2 5", 25, " 25"},
      {"MOV0", 500, " all"},        {"MOV3 -K", 3, " 3"},      {"MOV1000", 1000, " 1000"},
      {"MOV2.5", 2, " 2"},          {"MOV-2", -2, "-2"},       {"MOV -K7", 500, " all"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CountLimit(ParseCommandLine(c.commandLine)), c.limit) << c.commandLine;
    EXPECT_EQ(CountText(CountLimit(ParseCommandLine(c.commandLine))), c.text) << c.commandLine;
  }
}

TEST(MovPass, FileSpecificationAndTicMode) {
  const struct {
    std::string commandLine;
    std::string fileSpec;
    bool ticMode;
  } cases[] = {
      {"MOV", "0000FFFF.*", false},      {"MOV -FTIC", "*.TIC", true},
      {"MOV25 -P -FTIC", "*.TIC", true}, {"MOV -F*.TIC", "*.TIC", false},
      {"MOV -F*.ZIP -K", "*.ZIP", false}, {"MOV -FTICS", "TICS", false},
      {"MOV -F -P", "", false},          {"MOV-FTIC", "0000FFFF.*", false},
  };
  for (const auto& c : cases) {
    ctx.command = ParseCommandLine(c.commandLine);
    ChooseFileSpecification();
    EXPECT_EQ(ctx.mov.fileSpec, c.fileSpec) << c.commandLine;
    EXPECT_EQ(ctx.mov.ticMode, c.ticMode) << c.commandLine;
  }
  ctx.command = CommandLine{};
}

TEST(MovPass, MatchFileText) {
  EXPECT_EQ(MatchFileText("NODELIST.A45", "NODEDIFF.TIC"),
            "NODELIST.A45   Match File for NODEDIFF.TIC");
  EXPECT_EQ(MatchFileText("A.ZIP", "A.TIC"), "A.ZIP          Match File for A.TIC");
  // "Match File for " fills columns 16 to 30. A name of 20 characters covers "Match", and one of
  // 31 is cut to 30.
  EXPECT_EQ(MatchFileText("ABCDEFGHIJKLMNOPQRST", "A.TIC"),
            "ABCDEFGHIJKLMNOPQRST File for A.TIC");
  EXPECT_EQ(MatchFileText(std::string(31, 'X'), "A.TIC"), std::string(30, 'X') + "A.TIC");
}

}  // namespace
}  // namespace skav
