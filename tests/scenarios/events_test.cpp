// SPDX-License-Identifier: GPL-2.0-or-later
// The mail and upload events on the sample BBS over several runs: the upload lists of the days
// after the first session, RUNBBS.NOW in and out of the evening window and once all mail has
// come, and the busy semaphore that a killed run left behind, reset by the next run.
#include "support/bbs.h"
#include "support/scenario_lines.h"

namespace skav {
namespace {

using test::At;
using test::ExpectChanges;
using test::HasLines;
using test::Record;
using test::RunAt;
using test::Texts;
namespace sample = test::sample;

const std::string kSeparator = std::string(43, '=') + "   ";

bool HasLineStartingWith(const Texts& lines, const std::string& start) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.rfind(start, 0) == 0; });
}

// The list's name carries the date of the day (UPLD_FILE=C:\BBS\UPLD\-SUBDATE.LST): a day
// without a list of its own, a new list that asks for GAMES.ZIP again, and a list refused.
TEST(Scenario, TheUploadListsOfThreeDays) {
  test::SampleBbs bbs;
  const Texts firstSession = test::RunFirstSession(bbs);

  // Sunday: no list of that date. Nothing about lists is logged, and nothing culled.
  const At sunday{"Sunday", "02-13-1994 06:30:00"};
  test::ScenarioRun run = RunAt(bbs, sunday.clock, {"DUP7"});
  ExpectChanges(run, {.written = {"BBS/IDX/BACKUP.IDX", "BBS/LOGS/SKAV.LOG"}});
  EXPECT_EQ(bbs.NewLines("BBS/LOGS/SKAV.LOG"), test::DupLog(sunday, "DUP7", {}));
  EXPECT_TRUE(HasLineStartingWith(run.Output(), "Searching for C:\\BBS\\UPLD\\02-13-94.LST"))
      << run.result.output;
  EXPECT_FALSE(HasLineStartingWith(run.Output(), "Culling")) << run.result.output;

  // Monday: a new list, written with LF line ends, a name in lower case and an empty line.
  // GAMES.ZIP, still awaited from Saturday's list, is to be requested again; of the new names,
  // NODEDIFF.A59 turns up.
  const At monday{"Monday", "02-14-1994 06:30:00"};
  const test::DirEntry mondayList{"02-14-94.LST", 35, "02-14-94", "05:00"};
  const test::DirEntry nodediff{"NODEDIFF.A59", 38, "02-14-94", "04:30"};
  bbs.Put("BBS/UPLD/02-14-94.LST", "games.zip\n\nUTILS2.ZIP\nNODEDIFF.A59\n", "02-14-1994 05:00");
  bbs.Put("FIDO/IN/NODEDIFF.A59", "Sample nodediff, day 059 (demo data)\r\n", "02-14-1994 04:30");
  run = RunAt(bbs, monday.clock, {"DUP7"});
  ExpectChanges(run,
                {.moved = {"FIDO/IN/NODEDIFF.A59 -> FIDO/HOLD/NODEDIFF.A59"},
                 .written = {"BBS/IDX/FREQTHEM.NOW", "BBS/IDX/RECEIVED.NOT", "BBS/IDX/S-UPLD.TMP",
                             "BBS/IDX/SKAV.IDX", "BBS/LOGS/SKAV.LOG", "BBS/LOGS/UPLDMSTR.LOG"}});
  EXPECT_EQ(bbs.NewLines("BBS/LOGS/SKAV.LOG"),
            test::DupLog(monday, "DUP7",
                         {.upload = test::FoundNew("C:\\BBS\\UPLD\\02-14-94.LST", mondayList),
                          .pass = {test::MovedToHold(nodediff)},
                          .counts = {1, 0, 0, 0}}));
  EXPECT_EQ(bbs.NewLines("BBS/LOGS/UPLDMSTR.LOG"),
            (Texts{" ", test::Listed(mondayList), kSeparator, "games.zip", "", "UTILS2.ZIP",
                   "NODEDIFF.A59"}));
  EXPECT_EQ(test::ReadFile(bbs.Host("BBS/IDX/S-UPLD.TMP")),
            test::ReadFile(bbs.Host("BBS/UPLD/02-14-94.LST")));
  EXPECT_EQ(bbs.Lines("BBS/IDX/FREQTHEM.NOW"), Texts{"GAMES.ZIP"});
  EXPECT_EQ(bbs.Lines("BBS/IDX/RECEIVED.NOT"), (Texts{"GAMES.ZIP", "UTILS2.ZIP"}));
  Texts index = {Record(nodediff, "New", monday)};
  index.insert(index.end(), firstSession.begin(), firstSession.end());
  EXPECT_EQ(bbs.Lines("BBS/IDX/SKAV.IDX"), index);
  EXPECT_TRUE(HasLines(run.Output(), {"Searching for C:\\BBS\\UPLD\\02-14-94.LST  NEW"}))
      << run.result.output;
  EXPECT_TRUE(HasLines(run.Output(), {"", "Culling C:\\BBS\\LOGS\\UPLDMSTR.LOG", ""}))
      << run.result.output;

  // Tuesday: the other software put a heading line above the names. The list is refused, the
  // master log and the receipt lists stay as they were, and the same would happen every run.
  const At tuesday{"Tuesday", "02-15-1994 06:30:00"};
  bbs.Put("BBS/UPLD/02-15-94.LST", "Files requested from 1:234/5\r\nGAMES.ZIP\r\n",
          "02-15-1994 05:00");
  run = RunAt(bbs, tuesday.clock, {"DUP7"});
  ExpectChanges(run,
                {.written = {"BBS/IDX/BACKUP.IDX", "BBS/IDX/S-UPLD.TMP", "BBS/LOGS/SKAV.LOG"}});
  Texts refused =
      test::FoundNew("C:\\BBS\\UPLD\\02-15-94.LST", {"02-15-94.LST", 41, "02-15-94", "05:00"});
  refused.push_back(" C:\\BBS\\IDX\\S-UPLD.TMP Bad - Will not log...");
  EXPECT_EQ(bbs.NewLines("BBS/LOGS/SKAV.LOG"), test::DupLog(tuesday, "DUP7", {.upload = refused}));
  EXPECT_EQ(test::ReadFile(bbs.Host("BBS/IDX/S-UPLD.TMP")),
            test::ReadFile(bbs.Host("BBS/UPLD/02-15-94.LST")));
  EXPECT_EQ(bbs.Lines("BBS/IDX/RECEIVED.NOT"), (Texts{"GAMES.ZIP", "UTILS2.ZIP"}));
  EXPECT_TRUE(HasLines(run.Output(), {"Searching for C:\\BBS\\UPLD\\02-15-94.LST  NEW", "",
                                      "C:\\BBS\\IDX\\S-UPLD.TMP Bad - Will not log..."}))
      << run.result.output;
  EXPECT_TRUE(HasLines(run.Output(), {"", "Culling C:\\BBS\\LOGS\\UPLDMSTR.LOG", ""}))
      << run.result.output;
}

// START_BBS=22:00 with BBS_RUN=2, and REC_ALL. Each run takes RUNBBS.NOW away and makes it
// again when the clock is in the window (which ends at midnight) or nothing is awaited.
TEST(Scenario, RunbbsNowInAndOutOfTheWindow) {
  test::SampleBbs bbs;
  const Texts firstSession = test::RunFirstSession(bbs);

  const At early{"Saturday", "02-12-1994 21:59:00"};
  test::ScenarioRun run = RunAt(bbs, early.clock, {"DUP7"});
  ExpectChanges(run, {.written = {"BBS/IDX/BACKUP.IDX", "BBS/LOGS/SKAV.LOG"}});
  EXPECT_EQ(bbs.NewLines("BBS/LOGS/SKAV.LOG"), test::DupLog(early, "DUP7", {}));
  EXPECT_FALSE(bbs.Exists("BBS/SEM/RUNBBS.NOW"));

  // The evening's MOV at 22:00 passes the mail archives on, and the BBS may start.
  test::ExpectMovRun(
      bbs, {"Saturday", "02-12-1994 22:00:00"},
      {.arguments = {"MOV"},
       .command = "MOV",
       .changes = {.moved = {"FIDO/HOLD/0000FFFF.MO0 -> FIDO/TOSS/0000FFFF.MO0",
                             "FIDO/HOLD/0000FFFF.TU1 -> FIDO/TOSS/0000FFFF.TU1"},
                   .written = {"BBS/LOGS/SKAV.LOG", "BBS/LOGS/SMOV.LOG", "BBS/SEM/RUNBBS.NOW"}},
       .trying = " Trying to move all file(s) matching filespec 0000FFFF.*",
       .log = {" 02-12-94 22:00 Op=Move 0000FFFF.MO0 to C:\\FIDO\\TOSS\\",
               " 02-12-94 22:00 Op=Move 0000FFFF.TU1 to C:\\FIDO\\TOSS\\", " ",
               " 2 of 2 file(s) processed..."},
       .movLog = {"02-12 22:00 Move C:\\FIDO\\TOSS\\" + test::Listed(sample::kMo0),
                  "02-12 22:00 Move C:\\FIDO\\TOSS\\" + test::Listed(sample::kTu1)}});
  EXPECT_EQ(test::ReadFile(bbs.Host("BBS/SEM/RUNBBS.NOW")), "");

  // The last minute of the day is in the window: the file goes and comes back.
  run = RunAt(bbs, "02-12-1994 23:59:00", {"DUP7"});
  ExpectChanges(run, {.written = {"BBS/LOGS/SKAV.LOG"}});
  EXPECT_TRUE(bbs.Exists("BBS/SEM/RUNBBS.NOW"));

  // The window does not reach past midnight.
  run = RunAt(bbs, "02-13-1994 00:00:00", {"DUP7"});
  ExpectChanges(run, {.deleted = {"BBS/SEM/RUNBBS.NOW"}, .written = {"BBS/LOGS/SKAV.LOG"}});
  EXPECT_EQ(bbs.NewLines("BBS/LOGS/SKAV.LOG"),
            test::DupLog({"Sunday", "02-13-1994 00:00:00"}, "DUP7", {}));

  // In the morning GAMES.ZIP, the last awaited file, arrives: all mail is in.
  const At morning{"Sunday", "02-13-1994 06:30:00"};
  bbs.Arrive("GAMES.ZIP");
  run = RunAt(bbs, morning.clock, {"DUP7"});
  ExpectChanges(run, {.moved = {"FIDO/IN/GAMES.ZIP -> FIDO/HOLD/GAMES.ZIP"},
                      .written = {"BBS/IDX/RECEIVED.NOT", "BBS/IDX/SKAV.IDX", "BBS/LOGS/SKAV.LOG",
                                  "BBS/SEM/RUNBBS.NOW"}});
  EXPECT_EQ(bbs.NewLines("BBS/LOGS/SKAV.LOG"),
            test::DupLog(morning, "DUP7",
                         {.pass = {test::MovedToHold(sample::kGames)}, .counts = {1, 0, 0, 0}}));
  Texts index = {Record(sample::kGames, "New", morning)};
  index.insert(index.end(), firstSession.begin(), firstSession.end());
  EXPECT_EQ(bbs.Lines("BBS/IDX/SKAV.IDX"), index);
  EXPECT_EQ(test::ReadFile(bbs.Host("BBS/IDX/RECEIVED.NOT")), "");
  EXPECT_EQ(test::ReadFile(bbs.Host("BBS/SEM/RUNBBS.NOW")), "");
}

// A run was killed and left SKAV.BSY. The next run waits twenty seconds for a key and ends;
// the one after gets a key during its third second, resets the semaphore and does the work.
TEST(Scenario, AStaleSemaphoreIsReset) {
  test::SampleBbs bbs;
  bbs.Put("BBS/SEM/SKAV.BSY", "", "02-12-1994 20:40");

  // No run holds the file: the one that left it is gone. The next run resets it at once, says so
  // on the screen and first thing in its log, and does the first session's work.
  const At at = test::kFirstSessionAt;
  test::ScenarioRun run = RunAt(bbs, at.clock, {"DUP7"});
  EXPECT_EQ(run.result.status, 0) << run.result.output;
  const std::string reset = "Stale C:\\BBS\\SEM\\SKAV.BSY reset: no run holds it.";
  Texts pass;
  for (const test::DirEntry& file : sample::kFirstSession) pass.push_back(test::MovedToHold(file));
  Texts body = {" " + reset};
  for (const std::string& line : test::FoundNew("C:\\BBS\\UPLD\\02-12-94.LST", sample::kUploadList))
    body.push_back(line);
  EXPECT_EQ(bbs.Lines("BBS/LOGS/SKAV.LOG"),
            test::DupLog(at, "DUP7", {.upload = body, .pass = pass, .counts = {10, 0, 0, 0}}));
  ExpectChanges(run,
                {.moved = test::FirstSessionMoves(),
                 .deleted = {"BBS/SEM/SKAV.BSY"},
                 .written = {"BBS/IDX/BACKUP.IDX", "BBS/IDX/RECEIVED.NOT", "BBS/IDX/S-UPLD.TMP",
                             "BBS/IDX/SKAV.IDX", "BBS/LOGS/SKAV.LOG", "BBS/LOGS/SMOV.LOG",
                             "BBS/LOGS/UPLDMSTR.LOG"}});
  EXPECT_TRUE(HasLines(run.Output(), {reset})) << run.result.output;
  EXPECT_FALSE(bbs.Exists("BBS/SEM/SKAV.BSY"));
}

}  // namespace
}  // namespace skav
