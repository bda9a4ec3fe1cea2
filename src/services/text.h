// SPDX-License-Identifier: GPL-2.0-or-later
// Text helpers shared by every part of the program: upper-casing, the tolerant number reading,
// numbers written as items and as text, print zones in lines built for files, and the short
// date and time texts.
#pragma once

#include <string>
#include <string_view>

namespace skav {

// Letters a-z upper-cased; every other byte unchanged.
std::string UpperCase(std::string_view text);
void UpperCaseInPlace(std::string& text);

// Reads a number the tolerant way: blanks, tabs and line feeds are skipped wherever they occur;
// an optional sign, digits, a decimal point and an exponent (E or D) are read as far as they form
// a number; the first other character ends the reading; no number reads as 0.
// " 2 5" reads 25, "3 -K" reads 3, "abc" reads 0, "1.5E2" reads 150.
double ReadNumber(std::string_view text);

// A number made whole (rounded half to even, as an integer variable takes it), clamped to
// +/- 2^53 so that any text gives a usable count.
long long WholeNumber(double value);

// A number as text to be joined with other text: a leading blank when not negative, no trailing
// blank (" 5", "-5", " .5", " 1.5").
std::string NumberText(double value);

// A number written as an item of its own: NumberText and one trailing blank (" 5 ", "-5 ").
std::string NumberItem(double value);

// Pads a line being built for a file with blanks up to the next column that is a multiple of 14
// (counting from 0): at least one blank, fourteen when the line already ends on such a column.
void PadToNextZone(std::string& line);

// From the clock's texts: mm-dd-yyyy gives mm-dd-yy and mm-dd; hh:mm:ss gives hh:mm.
std::string ShortDate(std::string_view dateText);
std::string MonthDay(std::string_view dateText);
std::string HourMinute(std::string_view timeText);

std::string TrimTrailingBlanks(std::string_view text);
std::string TrimLeadingBlanks(std::string_view text);
bool Contains(std::string_view text, std::string_view part);

// A line cut to the 79 columns that the screen shows without wrapping: cut lines end in "...".
std::string FitToScreen(std::string_view line);

// The fewest single-character insertions, deletions, changes and swaps of two neighbours that
// turn `a` into `b` (the optimal string alignment distance): "LOG_SZIE" and "LOG_SIZE" are 1
// apart, "SATELLITE_IN" and "SATELITE_IN" 1, "HOLDDIR" and "HOLD_DIR" 1.
size_t AlignmentDistance(std::string_view a, std::string_view b);

}  // namespace skav
