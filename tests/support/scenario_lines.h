// SPDX-License-Identifier: GPL-2.0-or-later
// Expected lines of the files that SKAV writes, put together from their layouts for the stories
// on the sample BBS: listing lines, index records, the frame of a run's system log, the lines of
// a DUP run; the sample's files as DIR lists them; and the whole outcome of the first session.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "support/scenario.h"

namespace skav::test {

std::string Blanks(size_t count);

// When a run took place: the weekday of the date and the clock, "mm-dd-yyyy hh:mm:ss".
struct At {
  std::string weekday;
  std::string clock;
  std::string ShortDate() const;  // mm-dd-yy
  std::string Time() const;       // hh:mm:ss
};

// A file as DIR shows it: name, size in bytes, date (mm-dd-yy) and time (hh:mm).
struct DirEntry {
  std::string name;
  long size = 0;
  std::string date;
  std::string time;
};

// The 43-character listing line of a file.
std::string Listed(const DirEntry& file);
// An index record of a file: kind "New", "Chg" or "Saf", written at `at`.
std::string Record(const DirEntry& file, const std::string& kind, const At& at);
Texts Records(const std::vector<DirEntry>& files, const std::string& kind, const At& at);

// The directories of the sample configuration as the program writes them.
struct SampleDirs {
  std::string in = "C:\\FIDO\\IN\\";
  std::string hold = "C:\\FIDO\\HOLD\\";
  std::string index = "C:\\BBS\\IDX\\";
  std::string upload = "C:\\BBS\\UPLD\\";
};

// A run's part of the system log: the header, `body`, the footer.
Texts RunLog(const At& at, const std::string& command, const Texts& body);

// The two lines that announce a new upload list.
Texts FoundNew(const std::string& path, const DirEntry& list);

// The system log's lines of a DUP run from the upload detection's lines, the purge age, the
// lines of the check pass and the four counts (new, duplicated, changed, overwrites stopped).
struct DupBody {
  Texts upload{};
  std::string purgeAge = "7";
  Texts pass{};
  std::array<int, 4> counts{};
};
Texts DupLog(const At& at, const std::string& command, const DupBody& body,
             const SampleDirs& dirs = {});

// The four count lines of a DUP run on the screen.
Texts ScreenCounts(const std::array<int, 4>& counts);

// The 25 rows of the screen at the end of a run whose work began by clearing the screen: the
// banner, the date line, then `rows` from row 4 on.
Texts FinalScreen(const std::string& dateLine, const Texts& rows);

// The pass's line of a file moved into the hold directory.
std::string MovedToHold(const DirEntry& file, const SampleDirs& dirs = {});

// The pass's line of a duplicate deleted from the inbound directory.
std::string DeletedDuplicate(const std::string& name);

// The sample's files. Those of the first mail session, in listing order (by date and time):
namespace sample {
extern const DirEntry kMo0, kTu1, kNodelist, kNodediff, kTic1, kNewutil, kTic2, kTic3, kTic4,
    kFiles;
extern const std::vector<DirEntry> kFirstSession;
extern const DirEntry kUploadList;  // BBS\UPLD\02-12-94.LST
// examples/second-session, in listing order: kWe2, kFiles again, the corrected nodelist, kGames.
extern const DirEntry kWe2, kNodelist2, kGames;
}  // namespace sample

// Runs SKAV at `clock`; the run must end with status 0.
ScenarioRun RunAt(SampleBbs& bbs, const std::string& clock, const Texts& arguments,
                  const Texts& environment = {});
// The files a run moved, deleted and wrote.
void ExpectChanges(const ScenarioRun& run, const TreeChanges& expected);

// A MOV run and what it must do: its arguments, the command line as the log shows it, the
// changes to the tree, the system log's "Trying to move" line, the lines that follow the From/To
// line and its blank line, and the lines added to the MOV log.
struct MovRun {
  Texts arguments;
  std::string command;
  TreeChanges changes;
  std::string trying;
  Texts log;
  Texts movLog;
};
ScenarioRun ExpectMovRun(SampleBbs& bbs, const At& at, const MovRun& expected);

// The first mail session on the sample BBS (SKAV DUP7 on the tree as it comes, at `at`): every
// inbound file moved into the hold directory and recorded, the upload list taken in, GAMES.ZIP
// still awaited. Checks the text of every file the run writes; the changes to the tree, which
// depend on what was there before, are the caller's to check. `leftAlone`: the pass's lines of
// inbound entries it cannot list, which come before its moves.
void ExpectFirstSession(const SampleBbs& bbs, const ScenarioRun& run, const At& at,
                        const SampleDirs& dirs = {}, const Texts& leftAlone = {});
// The files the first session moves (their host names in lower case, or as they come) and the
// files it writes in the tree as it comes.
Texts FirstSessionMoves(bool lowerCaseNames = false);
extern const Texts kFirstSessionWrites;
// When the first session takes place; the session itself for stories that start after it
// (Scenario.TheFirstMailSession checks it), which gives the index records it leaves.
extern const At kFirstSessionAt;
Texts RunFirstSession(SampleBbs& bbs);

}  // namespace skav::test
