// SPDX-License-Identifier: GPL-2.0-or-later
// The calendar. Month lengths come from two digit strings (tens and units); the day of the week
// is the day number modulo 7, day 1 being a Sunday.
#include "services/calendar.h"

#include <algorithm>
#include <climits>

#include "platform/platform.h"
#include "services/run_context.h"
#include "services/text.h"

namespace skav {

namespace {

constexpr std::string_view kMonthTens = "323333333333";
constexpr std::string_view kMonthUnits = "181010110101";
constexpr const char* kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};

struct DateFields {
  int month = 0;
  int day = 0;
  int year = 0;
};

long FloorDivide(long a, long b) { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); }

bool LeapYear(long year) { return year % 4 == 0; }

// Leap years before `year`: those from 1900 to year - 1 divisible by 4.
long LeapYearsBefore(long year) { return FloorDivide(year - 1900, 4) + (LeapYear(year) ? 0 : 1); }

// Days of the months before `month`; the months past December add nothing.
long DaysBeforeMonth(int month, long year) {
  long days = 0;
  for (int m = 1; m < month && m <= 12; ++m)
    days += (kMonthTens[m - 1] - '0') * 10 + (kMonthUnits[m - 1] - '0');
  if (LeapYear(year) && month > 2) ++days;
  return days;
}

long DayOfYear(const DateFields& date) {
  return date.day + DaysBeforeMonth(date.month, date.year);
}

int FieldValue(std::string_view text) {
  long long value = WholeNumber(ReadNumber(text));
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

DateFields ReadDateFields(std::string_view date) {
  DateFields fields;
  fields.month = FieldValue(date.substr(0, 2));
  if (date.size() > 3) fields.day = FieldValue(date.substr(3, 2));
  fields.year = FieldValue(date.substr(date.size() >= 4 ? date.size() - 4 : 0));
  return fields;
}

std::string DayOfYearText(long dayOfYear) {
  std::string digits = std::to_string(dayOfYear);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return " " + digits;
}

std::string DayNameOf(long julianDay) {
  long k = julianDay % 7;
  if (k <= 0) k += 7;  // remainder 0 is the seventh day
  return kDayNames[k - 1];
}

}  // namespace

long JulianDay(int month, int day, int year) {
  long leapYears = LeapYearsBefore(year);
  long commonYears = year - 1900L - leapYears;
  return DayOfYear({month, day, year}) + 365 * commonYears + 366 * leapYears;
}

long DateToJulianDay(std::string_view dateText) {
  DateFields date = ReadDateFields(dateText);
  return JulianDay(date.month, date.day, date.year);
}

void ComputeToday() {
  DateFields date = ReadDateFields(platform::DateText());
  ctx.today.JulianDay = JulianDay(date.month, date.day, date.year);
  ctx.today.DayOfYearText = DayOfYearText(DayOfYear(date));
  ctx.today.DayName = DayNameOf(ctx.today.JulianDay);
  ctx.today.PaddedDayName = (ctx.today.DayName + std::string(9, ' ')).substr(0, 9);
}

}  // namespace skav
