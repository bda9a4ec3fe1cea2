// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/scenario_lines.h"

namespace skav::test {

namespace {

// Fills up on the right; longer text is kept whole and pushes what follows to the right.
std::string Padded(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + Blanks(width - text.size());
}

// Works from the right, so a comma put in does not shift the places still to come: 1234567 becomes
// 1234,567 and then 1,234,567. The size must not be negative, since a minus sign would count as a
// digit.
std::string Grouped(long size) {
  std::string digits = std::to_string(size);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

// In the order of the four counts handed to DupLog and ScreenCounts, which use one index for both.
const char* const kCountLabels[] = {"File(s) New", "File(s) Duplicated", "File(s) Changed",
                                    "File(s) Overwrites Stopped !"};

// A count line: the number from column 2, the label from column 15; in the log both are one
// column further to the right (the label begins with a blank).
std::string CountLine(int count, size_t label, bool inLog) {
  std::string indent = inLog ? "  " : " ";
  // The indent lies within the 14 columns, so a count of more digits does not move the label: "
  // 10" and " 0" are both filled up to 14.
  return Padded(indent + std::to_string(count), 14) + (inLog ? " " : "") + kCountLabels[label];
}

}  // namespace

std::string Blanks(size_t count) { return std::string(count, ' '); }

// Cut by position from "mm-dd-yyyy hh:mm:ss": "02-12-1994 21:05:09" gives "02-12-" + "94", and
// Time gives "21:05:09". A clock too short for these positions makes substr throw.
std::string At::ShortDate() const { return clock.substr(0, 6) + clock.substr(8, 2); }
std::string At::Time() const { return clock.substr(11, 8); }

// The name takes 12 columns and the size ends at column 26: FILES.ZIP of 37 bytes is followed by 3
// + 12 blanks, then "37 02-12-94  02:00 ". The grouped size must not exceed 14 characters, as the
// subtraction is unsigned and would wrap.
std::string Listed(const DirEntry& file) {
  std::string size = Grouped(file.size);
  return Padded(file.name, 12) + Blanks(14 - size.size()) + size + " " + file.date + "  " +
         file.time + " ";
}

// The weekday is filled up to 9, the length of "Wednesday", so that the dates after it line up on
// any day.
std::string Record(const DirEntry& file, const std::string& kind, const At& at) {
  return Listed(file) + "  " + kind + "  " + Padded(at.weekday, 9) + "  " + at.ShortDate() + "  " +
         at.Time();
}

Texts Records(const std::vector<DirEntry>& files, const std::string& kind, const At& at) {
  Texts records;
  for (const DirEntry& file : files) records.push_back(Record(file, kind, at));
  return records;
}

// Everything one run adds to SKAV.LOG. Tests compare it line by line with NewLines, so `body` must
// hold every line between the head and the closing blank, in order.
Texts RunLog(const At& at, const std::string& command, const Texts& body) {
  Texts log = {
      "SKAV was fired up on " + at.weekday + " " + at.clock.substr(0, 10) + " at " + at.Time(),
      " ",
      " Using configuration file SKAV.CFG",
      " Command line = SKAV " + command,
      " ",
  };
  log.insert(log.end(), body.begin(), body.end());
  log.insert(log.end(), {" ", "SKAV down at " + at.Time(), std::string(78, '-') + " "});
  return log;
}

Texts FoundNew(const std::string& path, const DirEntry& list) {
  return {" Found new " + path, " " + Listed(list)};
}

Texts DupLog(const At& at, const std::string& command, const DupBody& body,
             const SampleDirs& dirs) {
  // The lines about the upload list come before the purge and the pass; with no new list `upload`
  // is empty and the log begins with the purge.
  Texts lines = body.upload;
  lines.push_back(" Deleting " + dirs.index + "SKAV.IDX entries over " + body.purgeAge +
                  " days old.");
  lines.push_back(" Duplicate checking " + dirs.in + "*.*");
  lines.push_back(" Using " + dirs.index + "SKAV.IDX");
  lines.push_back(" ");
  lines.insert(lines.end(), body.pass.begin(), body.pass.end());
  lines.push_back(" ");
  for (size_t i = 0; i < 4; ++i) lines.push_back(CountLine(body.counts[i], i, true));
  return RunLog(at, command, lines);
}

Texts ScreenCounts(const std::array<int, 4>& counts) {
  Texts lines;
  for (size_t i = 0; i < 4; ++i) lines.push_back(CountLine(counts[i], i, false));
  return lines;
}

Texts FinalScreen(const std::string& dateLine, const Texts& rows) {
  // 17 + 25 + 8 columns make 50, the width of the rule below.
  Texts screen = {"SKAV  v1.99h beta" + Blanks(25) + "02-12-94", "", dateLine};
  // Appended one at a time because the character takes three bytes in UTF-8: 50 columns are 150
  // bytes.
  for (int i = 0; i < 50; ++i) screen[1] += "\u2550";  // the double rule, as UTF-8
  screen.insert(screen.end(), rows.begin(), rows.end());
  // A screen has 25 lines: missing ones become empty, and with three lines of heading any rows
  // after the 22nd are cut off.
  screen.resize(25);
  return screen;
}

std::string DeletedDuplicate(const std::string& name) {
  return "  - Deleting duplicate file " + name;
}

// `dirs.hold` must end in its separator, as the name is joined on directly.
std::string MovedToHold(const DirEntry& file, const SampleDirs& dirs) {
  return "  + Moving file to " + dirs.hold + file.name;
}

namespace sample {
const DirEntry kMo0{"0000FFFF.MO0", 34, "02-07-94", "02:10"};
const DirEntry kTu1{"0000FFFF.TU1", 35, "02-08-94", "02:10"};
const DirEntry kNodelist{"NODELIST.A45", 49, "02-10-94", "03:12"};
const DirEntry kNodediff{"NODEDIFF.A52", 38, "02-11-94", "04:30"};
const DirEntry kTic1{"TX000001.TIC", 95, "02-11-94", "04:31"};
const DirEntry kNewutil{"NEWUTIL.ZIP", 37, "02-11-94", "23:58"};
const DirEntry kTic2{"TX000002.TIC", 180, "02-11-94", "23:59"};
const DirEntry kTic3{"TX000003.TIC", 64, "02-12-94", "01:15"};
const DirEntry kTic4{"TX000004.TIC", 69, "02-12-94", "01:20"};
const DirEntry kFiles{"FILES.ZIP", 37, "02-12-94", "02:00"};
// Oldest first, the order in which the log and the index are expected to name them. The entries
// are copied, so they must be defined above this line: within one file, initialization follows the
// order of definition.
const std::vector<DirEntry> kFirstSession = {kMo0,     kTu1,  kNodelist, kNodediff, kTic1,
                                             kNewutil, kTic2, kTic3,     kTic4,     kFiles};
const DirEntry kUploadList{"02-12-94.LST", 38, "02-12-94", "06:00"};
const DirEntry kWe2{"0000FFFF.WE2", 37, "02-09-94", "02:10"};
// The same name as kNodelist with another size and date.
const DirEntry kNodelist2{"NODELIST.A45", 60, "02-12-94", "05:40"};
const DirEntry kGames{"GAMES.ZIP", 39, "02-12-94", "22:30"};
}  // namespace sample

// Sorted by bytes, as Run sorts what was written. SMOV.LOG and BACKUP.IDX belong here although
// they end up empty, because they appear during the run.
const Texts kFirstSessionWrites = {
    "BBS/IDX/BACKUP.IDX", "BBS/IDX/RECEIVED.NOT", "BBS/IDX/S-UPLD.TMP",    "BBS/IDX/SKAV.IDX",
    "BBS/LOGS/SKAV.LOG",  "BBS/LOGS/SMOV.LOG",    "BBS/LOGS/UPLDMSTR.LOG",
};

// The weekday is not worked out from the clock; the two must be kept in agreement by hand.
const At kFirstSessionAt{"Saturday", "02-12-1994 21:05:09"};

Texts FirstSessionMoves(bool lowerCaseNames) {
  Texts moved;
  for (const DirEntry& file : sample::kFirstSession) {
    std::string name = file.name;
    if (lowerCaseNames)
      for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    moved.push_back("FIDO/IN/" + name + " -> FIDO/HOLD/" + name);
  }
  // From order of age to order of path, in which Run lists the moves.
  std::sort(moved.begin(), moved.end());
  return moved;
}

// The clock stays set in `bbs` for later runs. A status other than 0 fails the test and shows the
// output, but the run is still returned for further checks.
ScenarioRun RunAt(SampleBbs& bbs, const std::string& clock, const Texts& arguments,
                  const Texts& environment) {
  bbs.clock = clock;
  ScenarioRun run = bbs.Run(arguments, environment);
  EXPECT_EQ(run.result.status, 0) << run.result.output;
  return run;
}

// All three lists are compared whole, so one left empty in `expected` demands that nothing of that
// kind happened.
void ExpectChanges(const ScenarioRun& run, const TreeChanges& expected) {
  EXPECT_EQ(run.changes.moved, expected.moved);
  EXPECT_EQ(run.changes.deleted, expected.deleted);
  EXPECT_EQ(run.changes.written, expected.written);
}

ScenarioRun ExpectMovRun(SampleBbs& bbs, const At& at, const MovRun& expected) {
  ScenarioRun run = RunAt(bbs, at.clock, expected.arguments);
  ExpectChanges(run, expected.changes);
  Texts body = {expected.trying, " From: C:\\FIDO\\HOLD\\  To: C:\\FIDO\\TOSS\\", " "};
  body.insert(body.end(), expected.log.begin(), expected.log.end());
  // Must follow the run directly, since NewLines knows only the state before the last one.
  EXPECT_EQ(bbs.NewLines("BBS/LOGS/SKAV.LOG"), RunLog(at, expected.command, body));
  EXPECT_EQ(bbs.NewLines("BBS/LOGS/SMOV.LOG"), expected.movLog);
  return run;
}

// Checks no more than the status. The records returned are what SKAV.IDX should then hold, for
// later sessions to build on.
Texts RunFirstSession(SampleBbs& bbs) {
  RunAt(bbs, kFirstSessionAt.clock, {"DUP7"});
  return Records(sample::kFirstSession, "New", kFirstSessionAt);
}

// `run` must be the last run of `bbs`, as the new log lines are measured from the snapshot taken
// before it.
void ExpectFirstSession(const SampleBbs& bbs, const ScenarioRun& run, const At& at,
                        const SampleDirs& dirs, const Texts& leftAlone) {
  EXPECT_EQ(run.result.status, 0) << run.result.output;
  // The lines for files left alone are expected ahead of the ten moves, which make up the count of
  // 10 new files below.
  Texts pass = leftAlone;
  for (const DirEntry& file : sample::kFirstSession) pass.push_back(MovedToHold(file, dirs));

  EXPECT_EQ(bbs.NewLines("BBS/LOGS/SKAV.LOG"),
            DupLog(at, "DUP7",
                   {.upload = FoundNew(dirs.upload + "02-12-94.LST", sample::kUploadList),
                    .pass = pass,
                    .counts = {10, 0, 0, 0}},
                   dirs));
  // The rule of 43 signs is as wide as a line from Listed: 12 + 14 for name and size, 17 for date,
  // time and their blanks.
  EXPECT_EQ(bbs.Lines("BBS/LOGS/UPLDMSTR.LOG"),
            (Texts{" ", Listed(sample::kUploadList), std::string(43, '=') + "   ", "NEWUTIL.ZIP",
                   "NODEDIFF.A52", "GAMES.ZIP"}));
  EXPECT_EQ(ReadFile(bbs.Host("BBS/LOGS/SMOV.LOG")), "");
  // The list's copy, byte for byte; of its names only GAMES.ZIP is nowhere to be seen yet.
  EXPECT_EQ(ReadFile(bbs.Host("BBS/IDX/S-UPLD.TMP")), ReadFile(bbs.Host("BBS/UPLD/02-12-94.LST")));
  EXPECT_EQ(bbs.Lines("BBS/IDX/RECEIVED.NOT"), Texts{"GAMES.ZIP"});
  EXPECT_EQ(bbs.Lines("BBS/IDX/SKAV.IDX"), Records(sample::kFirstSession, "New", at));
  EXPECT_EQ(ReadFile(bbs.Host("BBS/IDX/BACKUP.IDX")), "");
  EXPECT_FALSE(bbs.Exists("BBS/SEM/SKAV.BSY"));
  EXPECT_FALSE(bbs.Exists("BBS/SEM/RUNBBS.NOW"));
}

}  // namespace skav::test
