// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/text.h"

#include <gtest/gtest.h>

namespace skav {
namespace {

// Checks the text helpers with tables of input and expected result: reading and writing numbers,
// padding to print zones, shortening clock texts, upper-casing and measuring edit distance. The
// tests share no state, and the table loops add the failing input to the message.
TEST(ReadNumber, TolerantReading) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {" 2 5", 25},     {"3 -K", 3},     {"abc", 0},       {"", 0},        {"-5", -5},
      {"+7", 7},        {"1.5", 1.5},    {".5", 0.5},      {"1.5E2", 150}, {"2d1", 20},
      {"1E", 1},        {"1E+", 1},      {"1 e 2", 100},   {"\t4\n2", 42}, {"-", 0},
      {"5-3", 5},       {"12x", 12},     {"1.2.3", 1.2},   {"E5", 0},      {" -  3", -3},
  };
  // Blanks, tabs and line ends are skipped even between digits, so " 2 5" is 25. Reading stops at
  // the first character that cannot continue the number ("5-3" gives 5), D counts as an exponent
  // letter like E, and an exponent without digits is ignored.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ReadNumber(c.text), c.value) << c.text;
}

TEST(ReadNumber, HugeExponentStaysFinite) {
  EXPECT_GT(ReadNumber("1E999"), 1e300);
  // 9007199254740992 is 2^53, the value WholeNumber gives for this oversized input.
  EXPECT_EQ(WholeNumber(ReadNumber("1E999")), 9007199254740992LL);
  EXPECT_EQ(WholeNumber(2.5), 2);  // half to even, as an integer variable takes it
  EXPECT_EQ(WholeNumber(3.5), 4);
}

TEST(NumberWriting, ItemsAndTexts) {
  // An item has a sign column, blank for zero and above, and a blank after the number. NumberText
  // below has the sign column but no blank at the end, and drops the zero before a decimal point.
  EXPECT_EQ(NumberItem(5), " 5 ");
  EXPECT_EQ(NumberItem(-5), "-5 ");
  EXPECT_EQ(NumberItem(0), " 0 ");
  EXPECT_EQ(NumberText(5), " 5");
  EXPECT_EQ(NumberText(-12), "-12");
  EXPECT_EQ(NumberText(500), " 500");
  EXPECT_EQ(NumberText(0.5), " .5");
  EXPECT_EQ(NumberText(-0.5), "-.5");
  EXPECT_EQ(NumberText(1.5), " 1.5");
}

TEST(PrintZones, LinesBuiltForFiles) {
  const struct {
    std::string before;
    size_t after;
  } cases[] = {{"", 14}, {"A", 14}, {"File: A.ZIP", 14}, {"1234567890123", 14},
               {"12345678901234", 28}, {"File: NODELIST.A45", 28}};
  for (const auto& c : cases) {
    std::string line = c.before;
    // Zones are 14 columns wide. 13 characters get one blank, but 14 already fill the zone and
    // move on to 28, so there is always at least one blank.
    PadToNextZone(line);
    EXPECT_EQ(line.size(), c.after) << c.before;
    EXPECT_EQ(line.substr(c.before.size()), std::string(c.after - c.before.size(), ' '));
  }
}

TEST(ShortTexts, FromClockTexts) {
  EXPECT_EQ(ShortDate("02-12-1994"), "02-12-94");
  EXPECT_EQ(MonthDay("02-12-1994"), "02-12");
  EXPECT_EQ(HourMinute("14:05:09"), "14:05");
}

TEST(UpperCase, LettersAToZOnly) {
  EXPECT_EQ(UpperCase("dup5 -k \xe4\xfc~"), "DUP5 -K \xe4\xfc~");
}

TEST(AlignmentDistance, EditsAndSwapsOfNeighbours) {
  const struct {
    const char* a;
    const char* b;
    size_t distance;
  } cases[] = {
      {"", "", 0},
      {"", "DOS", 3},
      {"HOLD_DIR", "HOLD_DIR", 0},
      {"HOLDDIR", "HOLD_DIR", 1},         // an insertion
      {"SATELLITE_IN", "SATELITE_IN", 1},  // a deletion
      {"LOG_SIZW", "LOG_SIZE", 1},         // a change
      {"LOG_SZIE", "LOG_SIZE", 1},         // a swap of neighbours
      {"LGO_SZIE", "LOG_SIZE", 2},         // two swaps
      {"HLODIDR", "HOLD_DIR", 3},          // a swap, an insertion, a swap
      {"CA", "ABC", 3},                    // no edit of a swapped pair again (OSA, not full DL)
      {"TOSS_DIR", "SAFE_DIR", 4},
      {"LOG_DIR", "SEM_DIR", 3},
  };
  // Both orders are checked because the distance must be symmetric.
  for (const auto& c : cases) {
    EXPECT_EQ(AlignmentDistance(c.a, c.b), c.distance) << c.a << " " << c.b;
    EXPECT_EQ(AlignmentDistance(c.b, c.a), c.distance) << c.b << " " << c.a;
  }
}

}  // namespace
}  // namespace skav
