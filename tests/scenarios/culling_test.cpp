// The sample BBS with LOG_SIZE=10: every run leaves the newest ten lines of the system log, the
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

// The last ten lines of a DUP run over an empty inbound directory: from the opening line that
// names the index to the footer.
Texts EmptyDupTail(const std::string& downAt) {
  Texts tail = {" Using C:\\BBS\\IDX\\SKAV.IDX", " ", " "};
  for (const char* label : {"New", "Duplicated", "Changed", "Overwrites Stopped !"})
    tail.push_back("  0" + Blanks(12) + "File(s) " + label);
  tail.insert(tail.end(), {" ", "SKAV down at " + downAt, kRule});
  return tail;
}

Texts LastLines(const Texts& lines, size_t count) {
  return Texts(lines.end() - static_cast<long>(std::min(count, lines.size())), lines.end());
}

TEST(Scenario, LogsAreCulledAtLogSize) {
  test::SampleBbs bbs;
  bbs.SetConfig("LOG_SIZE=", {"LOG_SIZE=10"});

  test::ScenarioRun run = RunAt(bbs, test::kFirstSessionAt.clock, {"DUP7"});
  ExpectChanges(run, {.moved = test::FirstSessionMoves(), .written = test::kFirstSessionWrites});
  EXPECT_EQ(bbs.Lines("BBS/LOGS/SKAV.LOG"),
            (Texts{"  + Moving file to C:\\FIDO\\HOLD\\TX000004.TIC",
                   "  + Moving file to C:\\FIDO\\HOLD\\FILES.ZIP", " ",
                   "  10" + Blanks(11) + "File(s) New", "  0" + Blanks(12) + "File(s) Duplicated",
                   "  0" + Blanks(12) + "File(s) Changed",
                   "  0" + Blanks(12) + "File(s) Overwrites Stopped !", " ",
                   "SKAV down at 21:05:09", kRule}));
  EXPECT_EQ(bbs.Lines("BBS/LOGS/UPLDMSTR.LOG").size(), 6u);
  EXPECT_TRUE(HasLines(run.Output(), {"Log culling at 10 lines"})) << run.result.output;
  EXPECT_EQ(LastLines(run.Output(), 7),
            ClosingScreen({"C:\\BBS\\LOGS\\SKAV.LOG", "C:\\BBS\\LOGS\\UPLDMSTR.LOG"}, "21:05"));

  // The evening's MOV passes all ten files on: the MOV log has exactly ten lines and stays
  // whole, but it is shown as culled all the same.
  run = RunAt(bbs, "02-12-1994 22:10:00", {"MOV", "-f*.*"});
  EXPECT_EQ(run.changes.moved.size(), 10u);
  EXPECT_EQ(run.changes.written,
            (Texts{"BBS/LOGS/SKAV.LOG", "BBS/LOGS/SMOV.LOG", "BBS/SEM/RUNBBS.NOW"}));
  EXPECT_EQ(bbs.Lines("BBS/LOGS/SKAV.LOG"),
            (Texts{" 02-12-94 22:10 Op=Move NEWUTIL.ZIP to C:\\FIDO\\TOSS\\",
                   " 02-12-94 22:10 Op=Move TX000002.TIC to C:\\FIDO\\TOSS\\",
                   " 02-12-94 22:10 Op=Move TX000003.TIC to C:\\FIDO\\TOSS\\",
                   " 02-12-94 22:10 Op=Move TX000004.TIC to C:\\FIDO\\TOSS\\",
                   " 02-12-94 22:10 Op=Move FILES.ZIP to C:\\FIDO\\TOSS\\", " ",
                   " 10 of 10 file(s) processed...", " ", "SKAV down at 22:10:00", kRule}));
  Texts movLog;
  for (const test::DirEntry& file : sample::kFirstSession)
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
  EXPECT_EQ(bbs.Lines("BBS/LOGS/SKAV.LOG"), EmptyDupTail("06:30:00"));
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
  EXPECT_EQ(bbs.Lines("BBS/LOGS/SKAV.LOG"), EmptyDupTail("06:45:00"));
  EXPECT_EQ(LastLines(run.Output(), 5), ClosingScreen({"C:\\BBS\\LOGS\\SKAV.LOG"}, "06:45"));
}

}  // namespace
}  // namespace skav
