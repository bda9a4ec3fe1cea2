// SPDX-License-Identifier: GPL-2.0-or-later
// The steps of the mail and upload events, for events and its tests alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "events/events.h"
#include "platform/platform.h"
#include "services/file_idioms.h"

namespace skav {

// ---------------------------------------------------------------------------------------------
// Upload detection, step by step.

// The line after each record's listing line in the master log (43 "=" and three blanks).
extern const std::string kUploadSeparator;

// The copy of a new upload list: INDEX_DIR + "S-UPLD.TMP".
std::string UploadCopyPath();

// The listing line of the latest record of the master log: the line just before its last
// separator line; empty when there is none. The master log is created empty when missing.
std::string RememberedUploadEntry();

// The listing line of UPLD_FILE as DIR shows it now; empty when DIR lists no such file.
std::string CurrentUploadEntry();

// Copies UPLD_FILE to UploadCopyPath(); whether it worked shows when the copy is read.
void CopyUploadList();

// True when the first line of the list copy is at most 13 characters (a file name); an empty
// copy has an empty first line.
bool UploadListAcceptable();

// Appends the record of an accepted list to the master log: " ", `entry`, the separator, the
// lines of the copy. When `mayBeBegun`, the lines of it that already end the log (a run killed
// while it wrote them) are not written again.
void AppendUploadRecord(const std::string& entry, bool mayBeBegun = false);

// The record and the rotation of the receipt lists for a new list, noted in INDEX_DIR
// "SKAVUPL.NOT" (the new list's listing line and the phase) before the record is written:
// FREQTHEM (the record may be cut short, FREQTHEM.NOW is still to be made from RECEIVED.NOT),
// then RECEIVED (RECEIVED.NOT is still to become the list). Each step may be done again: the
// first reads only the RECEIVED.NOT that the second replaces in one step; the note goes once
// RECEIVED.NOT is the list. Upload detection finishes a note that a killed run left before it
// looks for a new list.
inline const std::string kRotationPhaseFreqThem = "FREQTHEM";
inline const std::string kRotationPhaseReceived = "RECEIVED";
std::string RotationNotePath();
void NoteRotation(const std::string& entry, std::string_view phase);

// The steps of a rotation that a killed run began, from the noted phase on.
void FinishRotation(const std::string& entry, std::string_view phase);

// ---------------------------------------------------------------------------------------------
// Awaited names and the inbound search.

std::string ReceivedNotPath();   // INDEX_DIR + "RECEIVED.NOT"
std::string FreqThemNowPath();   // INDEX_DIR + "FREQTHEM.NOW"

// The awaited names: every non-empty line of RECEIVED.NOT, upper-cased, in order, however many
// there are. RECEIVED.NOT is created empty when missing.
std::vector<std::string> ReadAwaitedNames();

// Puts `names` in the place of RECEIVED.NOT in one step, or deletes it when there are none.
void WriteAwaitedNames(const std::vector<std::string>& names);

// A line of the configuration file as a search line: upper-cased, every blank removed, one
// trailing backslash removed; empty when it does not then begin with "SEARCH_IN=".
std::string SearchLineOf(std::string_view configLine);

// The directory of a search line: the text after its first "=".
std::string SearchDirectory(std::string_view searchLine);

// The search lines of the configuration file, in file order.
std::vector<std::string> ReadSearchLines();

// True when the listing line shows that `name` has arrived: the name occurs within the file
// name (columns 1-12), also as a part of a longer name. A name holding "THISISIT" is struck off
// by any listing line.
bool StrikesOff(std::string_view listingLine, std::string_view name);

// Removes from `names` every name that one of the listing lines strikes off.
void StrikeOffArrived(std::vector<std::string>& names, const std::vector<std::string>& listing);

// ---------------------------------------------------------------------------------------------
// BBS start.

// Minutes after midnight of a time text: 60 x (number in columns 1-2) + (number in columns 4-5).
// "9:30" gives 540, as columns 4-5 hold only the "0".
double MinutesOf(std::string_view timeText);

// True when the clock is inside the daily window from START_BBS for BBS_RUN hours, both ends
// included; never across midnight.
bool InsideStartWindow();

// True when RECEIVED.NOT (created empty when missing) holds no non-empty line.
bool AllMailReceived();

// ---------------------------------------------------------------------------------------------
// File idioms of these files. Every failure ends the run (a Failure).

// MakeSureExists, DeleteMaybeMissing and ReadTextLines come from services/file_idioms.h.

// The number of lines of a text file that are not empty.
long CountNonEmptyLines(std::string_view path);

// Writes `lines` to a scratch file beside `path` and puts it in the place of `path` in one step,
// so that a run stopped at any point leaves either the old file or the new one.
void ReplaceWithLines(std::string_view path, const std::vector<std::string>& lines);

}  // namespace skav
