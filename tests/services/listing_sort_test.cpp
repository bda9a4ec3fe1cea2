// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/listing.h"
#include "support/support.h"

namespace skav {
namespace {

// A listing line for `name` dated `date` (mm-dd-yy) at `time` (HH:MM).
std::string Line(const std::string& name, const std::string& date, const std::string& time) {
  std::string line = name;
  line.resize(12, ' ');
  return line + "             1" + " " + date + "  " + time + " ";
}

std::vector<std::string> Names(const std::vector<std::string>& lines) {
  std::vector<std::string> names;
  for (const std::string& line : lines) names.push_back(line.substr(0, line.find(' ')));
  return names;
}

TEST(ListingSort, KeyIsDateAndTimeFromColumn28) {
  EXPECT_EQ(ListingKey(Line("A.ZIP", "09-30-93", "06:20")), "09-30-93  06:20 ");
  EXPECT_EQ(ListingKey("short"), "");
  EXPECT_EQ(ListingKey(std::string(30, 'x')), "xxx");
}

// Equal keys end in the order the procedure gives, worked out step by step:
// slots P(02:00) Q(01:00) R(01:00) S(00:00) T(01:00), n = 5.
// gap 2: i=2: slot 1 > slot 3, exchange -> R Q P S T
//        i=3: slot 2 > slot 4, exchange -> R S P Q T
//        i=4: slot 3 > slot 5, exchange -> R S T Q P; j=1: slot 1 <= slot 3, stop
// gap 1: i=1: slot 1 > slot 2, exchange -> S R T Q P; the other steps exchange nothing.
TEST(ListingSort, EqualKeysKeepTheOrderOfTheProcedure) {
  std::vector<std::string> lines = {
      Line("P", "01-01-94", "02:00"), Line("Q", "01-01-94", "01:00"),
      Line("R", "01-01-94", "01:00"), Line("S", "01-01-94", "00:00"),
      Line("T", "01-01-94", "01:00"),
  };
  ShellSortListing(lines);
  EXPECT_EQ(Names(lines), (std::vector<std::string>{"S", "R", "T", "Q", "P"}));
}

// Month first, then day, then the two-digit year, then the time.
TEST(ListingSort, MonthBeforeDayBeforeYear) {
  std::vector<std::string> lines = {
      Line("DEC93", "12-31-93", "00:00"), Line("JAN94", "01-01-94", "23:59"),
      Line("JAN02", "01-02-93", "00:00"), Line("JAN99", "01-01-99", "00:00"),
      Line("NOON", "01-01-94", "12:00"),
  };
  ShellSortListing(lines);
  EXPECT_EQ(Names(lines),
            (std::vector<std::string>{"NOON", "JAN94", "JAN99", "JAN02", "DEC93"}));
}

TEST(ListingSort, FewerThanTwoLines) {
  std::vector<std::string> none;
  ShellSortListing(none);
  EXPECT_TRUE(none.empty());
  std::vector<std::string> one = {Line("A", "01-01-94", "00:00")};
  ShellSortListing(one);
  EXPECT_EQ(Names(one), (std::vector<std::string>{"A"}));
}

// A key that is a prefix of another sorts first; bytes compare by their codes.
TEST(ListingSort, ShortKeysAndByteOrder) {
  std::string full = Line("FULL", "01-01-94", "00:00");
  std::string cut = full.substr(0, 33);  // key "01-01-"
  std::string high = Line("HIGH", "01-01-94", "00:00");
  high[27] = '\xE9';
  std::vector<std::string> lines = {high, full, cut};
  ShellSortListing(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{cut, full, high}));
}

}  // namespace
}  // namespace skav
