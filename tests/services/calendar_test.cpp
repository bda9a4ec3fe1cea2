// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/calendar.h"

#include "support/run_state.h"

namespace skav {
namespace {

class CalendarTest : public test::RunStateTest {};

TEST_F(CalendarTest, TodayFromTheClock) {
  const struct {
    const char* date;
    long julianDay;
    const char* dayOfYear;
    const char* dayName;
    const char* padded;
  } cases[] = {
      {"02-12-1994", 34377, " 043", "Saturday", "Saturday "},
      {"01-01-1900", 1, " 001", "Sunday", "Sunday   "},
      {"03-01-1900", 61, " 061", "Thursday", "Thursday "},  // 1900 counts as a leap year
      {"12-31-1999", 36525, " 365", "Friday", "Friday   "},
      {"01-01-2000", 36526, " 001", "Saturday", "Saturday "},
      {"03-01-2000", 36586, " 061", "Wednesday", "Wednesday"},
      {"01-01-1980", 29221, " 001", "Tuesday", "Tuesday  "},
      {"01-07-1980", 29227, " 007", "Monday", "Monday   "},
      {"02-29-1996", 35124, " 060", "Thursday", "Thursday "},
      {"03-01-1996", 35125, " 061", "Friday", "Friday   "},
      {"12-31-1996", 35430, " 366", "Tuesday", "Tuesday  "},
      {"03-01-2100", 73111, " 061", "Tuesday", "Tuesday  "},  // 2100 counts as a leap year too
      {"12-31-2099", 73050, " 365", "Thursday", "Thursday "},
  };
  for (const auto& c : cases) {
    InitWith({std::string("SKAV_CLOCK=") + c.date + " 12:00:00"});
    ComputeToday();
    EXPECT_EQ(ctx.today.JulianDay, c.julianDay) << c.date;
    EXPECT_EQ(ctx.today.DayOfYearText, c.dayOfYear) << c.date;
    EXPECT_EQ(ctx.today.DayName, c.dayName) << c.date;
    EXPECT_EQ(ctx.today.PaddedDayName, c.padded) << c.date;
  }
}

TEST_F(CalendarTest, DateTexts) {
  const struct {
    const char* date;
    long julianDay;
  } cases[] = {
      {"02-12-1994", 34377},
      {"01-15-1995", 34714},  // January adds no month days
      {"03-00-1994", 34393},  // day 0: the last day of February
      {"02-28-1994", 34393},
      {"13-01-1994", 34700},  // the twelve months and nothing for the thirteenth
      {"13-01-1996", 35431},  // with the leap day
      {"99-01-1994", 34700},
      {"00-10-1994", 34344},  // month 0 counts no month days
      {"01-10-1994", 34344},
      {"02/12/1994", 34377},  // the separators are never looked at
      {" 2- 1-1994", 34366},  // blanks are skipped
  };
  for (const auto& c : cases) EXPECT_EQ(DateToJulianDay(c.date), c.julianDay) << c.date;
  EXPECT_EQ(JulianDay(2, 12, 1994), 34377);
  EXPECT_EQ(JulianDay(12, 31, 2099), 73050);
}

TEST_F(CalendarTest, DateToJulianDayLeavesTodayAlone) {
  InitWith({"SKAV_CLOCK=02-12-1994 12:00:00"});
  ComputeToday();
  DateToJulianDay("01-01-2000");
  EXPECT_EQ(ctx.today.JulianDay, 34377);
  EXPECT_EQ(ctx.today.DayName, "Saturday");
}

TEST_F(CalendarTest, AnyTextGivesSomeNumber) {
  for (const char* text : {"", "x", "ab-cd-efgh", "99-99-9E99", "-1--1--999", "1E9-1E9-1E9"})
    (void)DateToJulianDay(text);  // no crash, no overflow (the sanitizer build checks)
  EXPECT_EQ(DateToJulianDay("junk"), DateToJulianDay("00-00-0000"));
}

}  // namespace
}  // namespace skav
