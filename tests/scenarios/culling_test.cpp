// SPDX-License-Identifier: GPL-2.0-or-later
// The sample BBS with LOG_SIZE=10: every run, longer than that, leaves its header and its end
// in the system log (never the middle of a run), the
// MOV log is culled after a MOV that moved files, the upload master log after a DUP that found a
// new list, and an unchanged list is still known after its record was cut short.
#include "support/bbs.h"
#include "support/scenario_lines.h"

namespace skav {
namespace {

using test::Blanks;
using test::ExpectChanges;
using test::HasLines;
using test::RunAt;
using test::Texts;
namespace sample = test::sample;

const std::string kRule = std::string(78, '-') + " ";
const std::string kSeparator = std::string(43, '=') + "   ";

// The last lines on the screen: the logs culled, in order, and the closing line.
Texts ClosingScreen(const Texts& culled, const std::string& downAt) {
  Texts lines;
  for (const std::string& log : culled) lines.insert(lines.end(), {"", "Culling " + log});
  lines.insert(lines.end(), {"", "SKAV down at " + downAt + "...", ""});
  return lines;
}

// What ten lines keep of a run longer than that: its five header lines, then its last five.
Texts HeaderAndEnd(const std::string& firedUp, const std::string& command, const Texts& end) {
  Texts lines = {"SKAV was fired up on " + firedUp, " ", " Using configuration file SKAV.CFG",
                 " Command line = SKAV " + command, " "};
  lines.insert(lines.end(), end.begin(), end.end());
  return lines;
}

// What ten lines keep of a DUP run over an empty inbound directory.
Texts EmptyDupKept(const std::string& firedUp, const std::string& downAt) {
  return HeaderAndEnd(firedUp, "DUP7",
                      {"  0" + Blanks(12) + "File(s) Changed",
                       "  0" + Blanks(12) + "File(s) Overwrites Stopped !", " ",
                       "SKAV down at " + downAt, kRule});
}

Texts LastLines(const Texts& lines, size_t count) {
  return Texts(lines.end() - static_cast<long>(std::min(count, lines.size())), lines.end());
}

TEST(Scenario, LogsAreCulledAtLogSize) {
  test::SampleBbs bbs;
  bbs.SetConfig("LOG_SIZE=", {"LOG_SIZE=10"});

  test::ScenarioRun run = RunAt(bbs, test::kFirstSessionAt.clock, {"DUP7"});
  ExpectChanges(run, {.moved = test::FirstSessionMoves(), .written = test::kFirstSessionWrites});
  // The run alone is longer than ten lines: its header and its end.
  EXPECT_EQ(bbs.Lines("BBS/LOGS/SKAV.LOG"),
            EmptyDupKept("Saturday 02-12-1994 at 21:05:09", "21:05:09"));
  EXPECT_EQ(bbs.Lines("BBS/LOGS/UPLDMSTR.LOG").size(), 6u);
  EXPECT_TRUE(HasLines(run.Output(), {"Log culling at 10 lines"})) << run.result.output;
  EXPECT_EQ(LastLines(run.Output(), 7),
            ClosingScreen({"C:\\BBS\\LOGS\\SKAV.LOG", "C:\\BBS\\LOGS\\UPLDMSTR.LOG"}, "21:05"));

  // The evening's MOV passes on the six files that are not TIC files (those stay for the TIC
  // run): the MOV log has six lines and stays whole, but it is shown as culled all the same.
  run = RunAt(bbs, "02-12-1994 22:10:00", {"MOV", "-f*.*"});
  EXPECT_EQ(run.changes.moved.size(), 6u);
  EXPECT_EQ(run.changes.written,
            (Texts{"BBS/LOGS/SKAV.LOG", "BBS/LOGS/SMOV.LOG", "BBS/SEM/RUNBBS.NOW"}));
  EXPECT_EQ(bbs.Lines("BBS/LOGS/SKAV.LOG"),
            HeaderAndEnd("Saturday 02-12-1994 at 22:10:00", "MOV -F*.*",
                         {" ", " 6 of 10 file(s) processed...", " ", "SKAV down at 22:10:00",
                          kRule}));
  Texts movLog;
  for (const test::DirEntry& file : sample::kFirstSession)
    if (!file.name.ends_with(".TIC"))
      movLog.push_back("02-12 22:10 Move C:\\FIDO\\TOSS\\" + test::Listed(file));
  EXPECT_EQ(bbs.Lines("BBS/LOGS/SMOV.LOG"), movLog);
  EXPECT_EQ(LastLines(run.Output(), 7),
            ClosingScreen({"C:\\BBS\\LOGS\\SKAV.LOG", "C:\\BBS\\LOGS\\SMOV.LOG"}, "22:10"));

  // Sunday's list makes the upload master log twelve lines long: it keeps its newest ten.
  const test::DirEntry sundayList{"02-13-94.LST", 37, "02-13-94", "06:00"};
  bbs.Put("BBS/UPLD/02-13-94.LST", "GAMES.ZIP\r\nUTILS2.ZIP\r\nNODEDIFF.A59\r\n",
          "02-13-1994 06:00");
  run = RunAt(bbs, "02-13-1994 06:30:00", {"DUP7"});
  ExpectChanges(run,
                {.deleted = {"BBS/SEM/RUNBBS.NOW"},
                 .written = {"BBS/IDX/BACKUP.IDX", "BBS/IDX/FREQTHEM.NOW", "BBS/IDX/RECEIVED.NOT",
                             "BBS/IDX/S-UPLD.TMP", "BBS/LOGS/SKAV.LOG", "BBS/LOGS/UPLDMSTR.LOG"}});
  EXPECT_EQ(bbs.Lines("BBS/LOGS/SKAV.LOG"),
            EmptyDupKept("Sunday 02-13-1994 at 06:30:00", "06:30:00"));
  EXPECT_EQ(
      bbs.Lines("BBS/LOGS/UPLDMSTR.LOG"),
      (Texts{kSeparator, "NEWUTIL.ZIP", "NODEDIFF.A52", "GAMES.ZIP", " ", test::Listed(sundayList),
             kSeparator, "GAMES.ZIP", "UTILS2.ZIP", "NODEDIFF.A59"}));
  EXPECT_EQ(bbs.Lines("BBS/IDX/FREQTHEM.NOW"), Texts{"GAMES.ZIP"});
  EXPECT_EQ(bbs.Lines("BBS/IDX/RECEIVED.NOT"), (Texts{"GAMES.ZIP", "UTILS2.ZIP", "NODEDIFF.A59"}));
  EXPECT_EQ(LastLines(run.Output(), 7),
            ClosingScreen({"C:\\BBS\\LOGS\\SKAV.LOG", "C:\\BBS\\LOGS\\UPLDMSTR.LOG"}, "06:30"));

  // A quarter of an hour later the list has not changed, and it is known as such.
  run = RunAt(bbs, "02-13-1994 06:45:00", {"DUP7"});
  ExpectChanges(run, {.written = {"BBS/LOGS/SKAV.LOG"}});
  EXPECT_EQ(bbs.Lines("BBS/LOGS/SKAV.LOG"),
            EmptyDupKept("Sunday 02-13-1994 at 06:45:00", "06:45:00"));
  EXPECT_EQ(LastLines(run.Output(), 5), ClosingScreen({"C:\\BBS\\LOGS\\SKAV.LOG"}, "06:45"));
}

}  // namespace
}  // namespace skav
