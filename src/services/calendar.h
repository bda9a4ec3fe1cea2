// SPDX-License-Identifier: GPL-2.0-or-later
// The calendar: dates as day numbers (day 1 is 1 January 1900; every year divisible by 4 is a
// leap year, 1900 and 2100 included) and today's values, worked out once per run.
#pragma once

#include <string>
#include <string_view>

namespace skav {

// Today's values from the clock's date text.
void ComputeToday();

// The day number of a date; a month past December counts the twelve months and no more, a
// month below 1 counts none, and a day of 0 is the last day of the month before.
long JulianDay(int month, int day, int year);

// The day number of a date text mm-dd-yyyy: month from columns 1-2, day from columns 4-5, year
// from the last four characters, each read as a tolerant number (no number reads as 0).
long DateToJulianDay(std::string_view dateText);

}  // namespace skav
