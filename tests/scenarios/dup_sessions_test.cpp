// SPDX-License-Identifier: GPL-2.0-or-later
// DUP runs on the sample BBS after mail sessions: the first session, the typical run of one
// duplicate and one new file, a changed file and an overwrite stopped.
#include "support/bbs.h"
#include "support/scenario_lines.h"

namespace skav {
namespace {

using test::At;
using test::ExpectChanges;
using test::HasLines;
using test::MovedToHold;
using test::Record;
using test::RunAt;
using test::ScreenCounts;
using test::Texts;
namespace sample = test::sample;

// Lines that follow one another on the screen, with the counts and the merge after them.
Texts WithSummary(Texts pass, const std::array<int, 4>& counts) {
  pass.push_back("");
  for (const std::string& line : ScreenCounts(counts)) pass.push_back(line);
  pass.insert(pass.end(), {"", "Processing C:\\BBS\\IDX\\SKAV.IDX"});
  return pass;
}

TEST(Scenario, TheFirstMailSession) {
  test::SampleBbs bbs;
  test::ScenarioRun run = bbs.Run({"DUP7"});
  test::ExpectFirstSession(bbs, run, test::kFirstSessionAt);
  ExpectChanges(run, {.moved = test::FirstSessionMoves(), .written = test::kFirstSessionWrites});

  Texts screen = run.Output();
  EXPECT_TRUE(HasLines(
      screen, {"Searching for C:\\BBS\\UPLD\\02-12-94.LST  NEW",
               "Creating C:\\BBS\\IDX\\FREQTHEM.NOW", "Creating C:\\BBS\\IDX\\RECEIVED.NOT", ""}))
      << run.result.output;
  EXPECT_TRUE(
      HasLines(screen, WithSummary({"0000FFFF.MO0  + Moving file to C:\\FIDO\\HOLD\\0000FFFF.MO0",
                                    "0000FFFF.TU1  + Moving file to C:\\FIDO\\HOLD\\0000FFFF.TU1",
                                    "NODELIST.A45  + Moving file to C:\\FIDO\\HOLD\\NODELIST.A45",
                                    "NODEDIFF.A52  + Moving file to C:\\FIDO\\HOLD\\NODEDIFF.A52",
                                    "TX000001.TIC  + Moving file to C:\\FIDO\\HOLD\\TX000001.TIC",
                                    "NEWUTIL.ZIP   + Moving file to C:\\FIDO\\HOLD\\NEWUTIL.ZIP",
                                    "TX000002.TIC  + Moving file to C:\\FIDO\\HOLD\\TX000002.TIC",
                                    "TX000003.TIC  + Moving file to C:\\FIDO\\HOLD\\TX000003.TIC",
                                    "TX000004.TIC  + Moving file to C:\\FIDO\\HOLD\\TX000004.TIC",
                                    "FILES.ZIP     + Moving file to C:\\FIDO\\HOLD\\FILES.ZIP"},
                                   {10, 0, 0, 0})))
      << run.result.output;
  // The upload master log is culled after every run that found a new list, however short it is.
  EXPECT_EQ(Texts(screen.end() - 5, screen.end()),
            (Texts{"", "Culling C:\\BBS\\LOGS\\UPLDMSTR.LOG", "", "SKAV down at 21:05...", ""}));
}

// The road of a typical run: the checks pass, the upload list has not changed, no directory is
// searched, the records younger than seven days are kept, one file is a duplicate and one new.
TEST(Scenario, TheTypicalDupRun) {
  test::SampleBbs bbs;
  bbs.SetConfig("SEARCH_IN=", {});
  const Texts kept = test::RunFirstSession(bbs);

  // Late in the evening the hub sends FILES.ZIP once more, and the game arrives.
  const At at{"Saturday", "02-12-1994 23:30:00"};
  bbs.Arrive("FILES.ZIP");
  bbs.Arrive("GAMES.ZIP");
  test::ScenarioRun run = RunAt(bbs, at.clock, {"DUP7"});
  ExpectChanges(run, {.moved = {"FIDO/IN/GAMES.ZIP -> FIDO/HOLD/GAMES.ZIP"},
                      .deleted = {"FIDO/IN/FILES.ZIP"},
                      .written = {"BBS/IDX/BACKUP.IDX", "BBS/IDX/SKAV.IDX", "BBS/LOGS/SKAV.LOG",
                                  "BBS/SEM/RUNBBS.NOW"}});
  EXPECT_EQ(
      bbs.NewLines("BBS/LOGS/SKAV.LOG"),
      test::DupLog(at, "DUP7",
                   {.pass = {test::DeletedDuplicate("FILES.ZIP"), MovedToHold(sample::kGames)},
                    .counts = {1, 1, 0, 0}}));
  Texts index = {Record(sample::kGames, "New", at)};
  index.insert(index.end(), kept.begin(), kept.end());
  EXPECT_EQ(bbs.Lines("BBS/IDX/SKAV.IDX"), index);
  EXPECT_EQ(bbs.Lines("BBS/IDX/BACKUP.IDX"), kept);
  // Nothing struck the awaited names off; 23:30 lies in the window from 22:00.
  EXPECT_EQ(bbs.Lines("BBS/IDX/RECEIVED.NOT"), (Texts{"NEWUTIL.ZIP", "NODEDIFF.A52", "GAMES.ZIP"}));
  EXPECT_EQ(test::ReadFile(bbs.Host("BBS/SEM/RUNBBS.NOW")), "");

  Texts screen = run.Output();
  EXPECT_TRUE(HasLines(
      screen, {"Reading SKAV.CFG in current directory.", "", "SATELITE_DIR=C:\\FIDO\\IN\\ ...OK",
               "HOLD_DIR=C:\\FIDO\\HOLD\\ ...OK", "TOSS_DIR=C:\\FIDO\\TOSS\\ ...OK",
               "SAFE_DIR=C:\\FIDO\\SAFE\\ ...OK", "INDEX_DIR=C:\\BBS\\IDX\\ ...OK",
               "SKAV.LOG=C:\\BBS\\LOGS\\SKAV.LOG ...OK", "SMOV.LOG=C:\\BBS\\LOGS\\SMOV.LOG ...OK",
               "UPLDMSTR.LOG=C:\\BBS\\LOGS\\UPLDMSTR.LOG ...OK", "SEM_DIR=C:\\BBS\\SEM\\ ...OK",
               "UNK_DIR=C:\\FIDO\\UNK\\ ...OK", "UPLD_FILE=C:\\BBS\\UPLD\\ ...OK",
               "RUNBBS.NOW will be created from 22:00 for 2 hours.",
               "RUNBBS.NOW will be created if all mail is received", "Log culling at 50000 lines"}))
      << run.result.output;
  // What stays on the screen: the duplicate check from its purge line on, and no log culled
  // (the system log is short, and no new list came).
  Texts rows = WithSummary({"", "Deleting C:\\BBS\\IDX\\SKAV.IDX entries over 7 days old.", "",
                            "Duplicate checking C:\\FIDO\\IN\\*.*", "Using C:\\BBS\\IDX\\SKAV.IDX",
                            "", "FILES.ZIP     - Deleting duplicate file FILES.ZIP",
                            "GAMES.ZIP     + Moving file to C:\\FIDO\\HOLD\\GAMES.ZIP"},
                           {1, 1, 0, 0});
  rows.insert(rows.end(), {"", "SKAV down at 23:30..."});
  EXPECT_EQ(test::ScreenLines(run.result.screen),
            test::FinalScreen("Today is Saturday 02-12-1994 the Julian Date is 043", rows));
}

// The second mail session brings the corrected nodelist, which is diverted to the safe
// directory; when the hub sends it once more it is a duplicate of its own "Chg" record.
TEST(Scenario, AChangedFileGoesToTheSafeDirectory) {
  test::SampleBbs bbs;
  const Texts kept = test::RunFirstSession(bbs);

  const At second{"Sunday", "02-13-1994 06:30:00"};
  for (const char* name : {"FILES.ZIP", "NODELIST.A45", "0000FFFF.WE2", "GAMES.ZIP"})
    bbs.Arrive(name);
  test::ScenarioRun run = RunAt(bbs, second.clock, {"DUP7"});
  ExpectChanges(run,
                {.moved = {"FIDO/IN/0000FFFF.WE2 -> FIDO/HOLD/0000FFFF.WE2",
                           "FIDO/IN/GAMES.ZIP -> FIDO/HOLD/GAMES.ZIP",
                           "FIDO/IN/NODELIST.A45 -> FIDO/SAFE/NODELIST.A45"},
                 .deleted = {"FIDO/IN/FILES.ZIP"},
                 .written = {"BBS/IDX/BACKUP.IDX", "BBS/IDX/RECEIVED.NOT", "BBS/IDX/S-ALARM.MSG",
                             "BBS/IDX/SKAV.IDX", "BBS/LOGS/SKAV.LOG", "BBS/SEM/RUNBBS.NOW"}});
  EXPECT_EQ(bbs.NewLines("BBS/LOGS/SKAV.LOG"),
            test::DupLog(second, "DUP7",
                         {.pass = {MovedToHold(sample::kWe2), test::DeletedDuplicate("FILES.ZIP"),
                                   "  ? Changed file to C:\\FIDO\\SAFE\\NODELIST.A45",
                                   MovedToHold(sample::kGames)},
                          .counts = {2, 1, 1, 0}}));
  Texts index = {Record(sample::kWe2, "New", second), Record(sample::kNodelist2, "Chg", second),
                 Record(sample::kGames, "New", second)};
  index.insert(index.end(), kept.begin(), kept.end());
  EXPECT_EQ(bbs.Lines("BBS/IDX/SKAV.IDX"), index);
  EXPECT_EQ(bbs.Lines("BBS/IDX/BACKUP.IDX"), kept);
  EXPECT_EQ(bbs.Lines("BBS/IDX/S-ALARM.MSG"),
            Texts{"On 02-13-94 at 06:30 NODELIST.A45 was placed in the Safe Directory"});
  // GAMES.ZIP was the last awaited name: the search deleted the list, and the BBS start found
  // all mail received (and left an empty list behind).
  EXPECT_EQ(test::ReadFile(bbs.Host("BBS/IDX/RECEIVED.NOT")), "");
  EXPECT_EQ(test::ReadFile(bbs.Host("BBS/SEM/RUNBBS.NOW")), "");
  EXPECT_TRUE(HasLines(run.Output(),
                       WithSummary({"0000FFFF.WE2  + Moving file to C:\\FIDO\\HOLD\\0000FFFF.WE2",
                                    "FILES.ZIP     - Deleting duplicate file FILES.ZIP",
                                    "NODELIST.A45  ? Changed file to C:\\FIDO\\SAFE\\NODELIST.A45",
                                    "GAMES.ZIP     + Moving file to C:\\FIDO\\HOLD\\GAMES.ZIP"},
                                   {2, 1, 1, 0})))
      << run.result.output;

  const At third{"Monday", "02-14-1994 06:30:00"};
  bbs.Arrive("NODELIST.A45");
  run = RunAt(bbs, third.clock, {"DUP7"});
  ExpectChanges(run, {.deleted = {"FIDO/IN/NODELIST.A45"},
                      .written = {"BBS/IDX/BACKUP.IDX", "BBS/LOGS/SKAV.LOG"}});
  EXPECT_EQ(bbs.NewLines("BBS/LOGS/SKAV.LOG"),
            test::DupLog(third, "DUP7", {.pass = {test::DeletedDuplicate("NODELIST.A45")},
                                         .counts = {0, 1, 0, 0}}));
  EXPECT_EQ(bbs.Lines("BBS/IDX/SKAV.IDX"), index);
  EXPECT_EQ(bbs.Lines("BBS/IDX/BACKUP.IDX"), index);
  EXPECT_TRUE(bbs.Exists("BBS/SEM/RUNBBS.NOW"));
}

// DUP1 purges the records of the day before; the hub sends FILES.ZIP again while the first copy
// still waits in the hold directory, so the newcomer goes to the safe directory instead.
TEST(Scenario, AnOverwriteIsStopped) {
  test::SampleBbs bbs;
  test::RunFirstSession(bbs);

  const At at{"Sunday", "02-13-1994 06:30:00"};
  bbs.Arrive("FILES.ZIP");
  test::ScenarioRun run = RunAt(bbs, at.clock, {"DUP1"});
  ExpectChanges(run, {.moved = {"FIDO/IN/FILES.ZIP -> FIDO/SAFE/FILES.ZIP"},
                      .written = {"BBS/IDX/S-ALARM.MSG", "BBS/IDX/SKAV.IDX", "BBS/LOGS/SKAV.LOG"}});
  EXPECT_EQ(bbs.NewLines("BBS/LOGS/SKAV.LOG"),
            test::DupLog(at, "DUP1",
                         {.purgeAge = "1",
                          .pass = {"  ! Stopped Overwrite of C:\\FIDO\\HOLD\\FILES.ZIP"},
                          .counts = {1, 0, 0, 1}}));
  EXPECT_EQ(bbs.Lines("BBS/IDX/SKAV.IDX"), Texts{Record(sample::kFiles, "Saf", at)});
  EXPECT_EQ(test::ReadFile(bbs.Host("BBS/IDX/BACKUP.IDX")), "");
  EXPECT_EQ(bbs.Lines("BBS/IDX/S-ALARM.MSG"),
            Texts{"On 02-13-94 at 06:30 FILES.ZIP was placed in the Safe Directory"});
  EXPECT_TRUE(HasLines(
      run.Output(), WithSummary({"FILES.ZIP     ! Stopped Overwrite of C:\\FIDO\\HOLD\\FILES.ZIP"},
                                {1, 0, 0, 1})))
      << run.result.output;
}

}  // namespace
}  // namespace skav
