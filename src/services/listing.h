// SPDX-License-Identifier: GPL-2.0-or-later
// The directory listing: the output of a DIR into INDEX_DIR "ASKAVDIR.TMP", whatever the DOS
// layout, turned into uniform 43-character listing lines sorted by file date and time, returned
// and left in the same file.
//
// A listing line: the name in dotted form (columns 1-12), the size grouped with "," (13-26), a
// blank, the date mm-dd-yy as DIR printed it (28-35), two blanks, the time HH:MM on the 24-hour
// clock (38-42) and a blank. For example
//   "COMMAND.COM         54,619 09-30-93  06:20 "
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skav {

constexpr int kListingSlots = 500;  // the most lines one listing holds

// The listing file of the index directory `indexDir` (INDEX_DIR): `indexDir` + "ASKAVDIR.TMP",
// which a DIR fills and BuildDirListing rewrites.
std::string ListingPath(std::string_view indexDir);

// Runs "DIR `what` > " the listing file (`what` is the directory and file specification).
void RunListingDir(std::string_view indexDir, std::string_view what);

// Turns the raw DIR output in the listing file into the sorted listing of the DirLayout `layout`,
// returned and left in that file (through the scratch file `indexDir` "XSKAVDIR.TMP"). Of more
// than 500 file lines, the 500 that sort first make the listing; the others are left for a later
// run, and their number goes to `leftForLater` when given. Failures of the file operations end
// the run.
std::vector<std::string> BuildDirListing(std::string_view layout, std::string_view indexDir,
                                         long long* leftForLater = nullptr);

// "700 File(s) left for the next run (500 at most per run)" on the screen and in the system
// log; nothing for 0.
void ReportLeftForLater(long long count);

// --- The steps, one line at a time -----------------------------------------------------------

// One line of DIR output as its listing line, for the DirLayout `layout` ("M62", "M50", "M30",
// "450"; any other layout leaves the line as DIR printed it, upper-cased and with its time
// converted). Empty when the line is no file line, fails a test of its layout, or has no blank
// in column 13 once normalised.
std::optional<std::string> ListingLineFor(std::string_view dirLine, std::string_view layout);

// An upper-cased DIR line that may be a file line: not empty, no leading blank, no "<DIR>", at
// least 38 characters. Volume, directory and summary lines begin with a blank. (Column 13 is
// tested on the normalised line, see ListingLineFor.)
bool IsFileLine(std::string_view line);

// Brings an upper-cased file line of `layout` into the 43 columns of a listing line, its time
// still with "A" or "P" in column 43. False when the line fails a test of its layout.
bool NormaliseForLayout(std::string& line, std::string_view layout);

// The name field (columns 1-12) from DIR form ("COMMAND  COM") into dotted form ("COMMAND.COM ").
// A field with a blank in column 10 has no extension and stays. False when the field is in
// neither form: no blank in it, or a name that does not fit 12 columns once dotted.
bool NameToDottedForm(std::string& line);

// The name field from dotted form into DIR form, when it holds a "."; the rest of the line moves
// with a longer or shorter name.
void NameToDirForm(std::string& line);

// A size field as 14 columns, grouped by three digits from the right with ",", right-aligned:
// "     47845" gives "        47,845".
std::string GroupedSizeField(std::string_view sizeField);

// The time of a listing line from h:mm with "A"/"P" in column 43 into HH:MM on the 24-hour clock
// with a blank in column 43: " 1:05" "P" gives "13:05", "12:05" "A" gives "00:05".
void ConvertTime(std::string& line);

// --- The sort ----------------------------------------------------------------------------------

// The sort key: 16 characters from column 28 (date, two blanks, time, blank); shorter when the
// line is.
std::string_view ListingKey(std::string_view line);

// Sorts listing lines by their keys, ascending, with the Shell sort of halving gaps and
// exchanges. Lines with equal keys end in the order this procedure gives, which callers rely
// on; it must not be replaced by another sort.
void ShellSortListing(std::vector<std::string>& lines);

}  // namespace skav
