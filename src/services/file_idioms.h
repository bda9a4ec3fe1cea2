// SPDX-License-Identifier: GPL-2.0-or-later
// File idioms of the whole program: a file that may be missing is made sure of before use, and
// deleted by making sure of it first; a small text file is read whole. Every failure ends the run
// (a Failure).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace skav {

// Opens the file for appending and closes it: a missing file exists, empty, from here on.
void MakeSureExists(std::string_view path);

// Deletes a file that may be missing.
void DeleteMaybeMissing(std::string_view path);

// Reads every line of a text file.
std::vector<std::string> ReadTextLines(std::string_view path);

}  // namespace skav
