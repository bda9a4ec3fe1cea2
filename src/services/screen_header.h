// SPDX-License-Identifier: GPL-2.0-or-later
// The top of the screen: the banner shown after every screen clear, and the date line.
#pragma once

#include <string>
#include <string_view>

namespace skav {

// The program's name, version and release date on one line: "SKAV v1.99h beta (02-12-94)".
std::string VersionLine();

// The two yellow banner lines at the cursor; the colour is grey afterwards.
void ShowBanner();

// "Today is Saturday 02-12-1994 the Julian Date is 043" (today's values must be computed).
void ShowDateLine();

// A title in bright white (with a line end unless `lineEnd` is false); grey afterwards.
void PrintTitle(std::string_view text, bool lineEnd = true);

// A fresh screen: cleared, the banner and the date line.
void ShowScreenHeader();

}  // namespace skav
