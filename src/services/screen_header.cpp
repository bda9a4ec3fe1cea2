// SPDX-License-Identifier: GPL-2.0-or-later
// The banner, titles and the date line.
#include "services/screen_header.h"

#include "platform/platform.h"
#include "services/calendar.h"
#include "services/run_context.h"

namespace skav {

namespace {

constexpr std::string_view kVersion = "v1.99h beta";
constexpr std::string_view kReleaseDate = "02-12-94";

}  // namespace

std::string VersionLine() {
  return "SKAV " + std::string(kVersion) + " (" + std::string(kReleaseDate) + ")";
}

void ShowBanner() {
  platform::SetColour(platform::kYellow);
  std::string title = "SKAV  " + std::string(kVersion);
  // Pads the title to column 42, where the date begins: 17 characters get 25 blanks, and the 8 of
  // the date fill the 50 columns of the rule below. The title must not exceed 42 characters, since
  // the unsigned subtraction would wrap.
  title.append(42 - title.size(), ' ');
  platform::PrintLineOnce(title + std::string(kReleaseDate));
  platform::PrintLineOnce(std::string(50, platform::kDoubleLine));
  platform::SetColour(platform::kGrey);
}

void ShowDateLine() {
  // No blank follows the last "is" because DayOfYearText brings its own, as in " 043".
  platform::PrintLineOnce("Today is " + ctx.today.DayName + " " + platform::DateText() +
                      " the Julian Date is" + ctx.today.DayOfYearText);
}

void PrintTitle(std::string_view text, bool lineEnd) {
  platform::SetColour(platform::kBrightWhite);
  if (lineEnd)
    platform::PrintLine(text);
  else
    platform::Print(text);
  platform::SetColour(platform::kGrey);
}

void ShowScreenHeader() {
  // Clearing comes first, as the banner is printed wherever the cursor stands.
  platform::ClearScreen();
  ShowBanner();
  ShowDateLine();
}

}  // namespace skav
