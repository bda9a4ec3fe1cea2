// SPDX-License-Identifier: GPL-2.0-or-later
// MOV runs on the sample BBS: mail archives passed on in date order up to a limit, one of them
// meeting a file of its name in the toss directory; TIC files moved with their data files and
// the posting message written, and a TIC file whose data file comes a day late.
#include "support/bbs.h"
#include "support/scenario_lines.h"

namespace skav {
namespace {

using test::Blanks;
using test::ExpectMovRun;
using test::FinalScreen;
using test::Listed;
using test::Texts;
namespace sample = test::sample;

const std::string kScreenFromTo = "From: C:\\FIDO\\HOLD\\  To: C:\\FIDO\\TOSS\\";
const std::string kSundayLine = "Today is Sunday 02-13-1994 the Julian Date is 044";

// The first session left Monday's and Tuesday's archives in the hold directory; Wednesday's and
// one from the last day of December are there too. December sorts last: the key is the month.
TEST(Scenario, MovInDateOrderUpToALimit) {
  test::SampleBbs bbs;
  test::RunFirstSession(bbs);
  const test::DirEntry december{"0000FFFF.FR9", 37, "12-31-93", "02:10"};
  bbs.Put("FIDO/HOLD/0000FFFF.FR9", "Mail archive, Friday, from December\r\n", "12-31-1993 02:10");
  bbs.Put("FIDO/HOLD/0000FFFF.WE2", "Mail archive, Wednesday (demo data)\r\n", "02-09-1994 02:10");

  test::ScenarioRun run = ExpectMovRun(
      bbs, {"Sunday", "02-13-1994 22:10:00"},
      {.arguments = {"MOV2"},
       .command = "MOV2",
       .changes = {.moved = {"FIDO/HOLD/0000FFFF.MO0 -> FIDO/TOSS/0000FFFF.MO0",
                             "FIDO/HOLD/0000FFFF.TU1 -> FIDO/TOSS/0000FFFF.TU1"},
                   .written = {"BBS/LOGS/SKAV.LOG", "BBS/LOGS/SMOV.LOG", "BBS/SEM/RUNBBS.NOW"}},
       .trying = " Trying to move 2 file(s) matching filespec 0000FFFF.*",
       .log = {" 02-13-94 22:10 Op=Move 0000FFFF.MO0 to C:\\FIDO\\TOSS\\",
               " 02-13-94 22:10 Op=Move 0000FFFF.TU1 to C:\\FIDO\\TOSS\\", " ",
               " 2 of 4 file(s) processed..."},
       .movLog = {"02-13 22:10 Move C:\\FIDO\\TOSS\\" + Listed(sample::kMo0),
                  "02-13 22:10 Move C:\\FIDO\\TOSS\\" + Listed(sample::kTu1)}});
  EXPECT_EQ(
      test::ScreenLines(run.result.screen),
      FinalScreen(kSundayLine, {"", "Trying to move 2 file(s) matching filespec 0000FFFF.*",
                                kScreenFromTo, "", "Moving file to C:\\FIDO\\TOSS\\0000FFFF.MO0",
                                "Moving file to C:\\FIDO\\TOSS\\0000FFFF.TU1", "",
                                " 2 of 4 file(s) processed...", "",
                                "Culling C:\\BBS\\LOGS\\SMOV.LOG", "", "SKAV down at 22:10..."}));

  // The tosser has not yet taken last week's Wednesday archive: the new one goes to the safe
  // directory, and the one from December is passed on after it.
  bbs.Put("FIDO/TOSS/0000FFFF.WE2", "Mail archive, Wednesday, last week\r\n", "02-02-1994 02:10");
  run = ExpectMovRun(
      bbs, {"Sunday", "02-13-1994 22:15:00"},
      {.arguments = {"MOV2"},
       .command = "MOV2",
       .changes = {.moved = {"FIDO/HOLD/0000FFFF.FR9 -> FIDO/TOSS/0000FFFF.FR9",
                             "FIDO/HOLD/0000FFFF.WE2 -> FIDO/SAFE/0000FFFF.WE2"},
                   .written = {"BBS/IDX/S-ALARM.MSG", "BBS/LOGS/SKAV.LOG", "BBS/LOGS/SMOV.LOG"}},
       .trying = " Trying to move 2 file(s) matching filespec 0000FFFF.*",
       .log = {" 02-13-94 22:15 Op=Safe 0000FFFF.WE2 to C:\\FIDO\\SAFE\\",
               " 02-13-94 22:15 Op=Move 0000FFFF.FR9 to C:\\FIDO\\TOSS\\", " ",
               " 2 of 2 file(s) processed..."},
       .movLog = {"02-13 22:15 Safe C:\\FIDO\\SAFE\\" + Listed(sample::kWe2),
                  "02-13 22:15 Move C:\\FIDO\\TOSS\\" + Listed(december)}});
  EXPECT_EQ(bbs.Lines("BBS/IDX/S-ALARM.MSG"),
            Texts{"On 02-13-94 at 22:15 0000FFFF.WE2 was placed in the Safe Directory"});
  EXPECT_EQ(test::ScreenLines(run.result.screen),
            FinalScreen(
                kSundayLine,
                {"", "Trying to move 2 file(s) matching filespec 0000FFFF.*", kScreenFromTo, "",
                 "File exits moving file to C:\\FIDO\\SAFE\\0000FFFF.WE2",
                 "Moving file to C:\\FIDO\\TOSS\\0000FFFF.FR9", "", " 2 of 2 file(s) processed...",
                 "", "Culling C:\\BBS\\LOGS\\SMOV.LOG", "", "SKAV down at 22:15..."}));
}

// After the second mail session three of the four TIC files have their data files in the hold
// directory; the fourth names UTILS2.ZIP, which comes a day later.
TEST(Scenario, TicFilesWithAPostingMessage) {
  test::SampleBbs bbs;
  test::RunFirstSession(bbs);
  for (const char* name : {"FILES.ZIP", "NODELIST.A45", "0000FFFF.WE2", "GAMES.ZIP"})
    bbs.Arrive(name);
  test::RunAt(bbs, "02-13-1994 06:30:00", {"DUP7"});  // Scenario.AChangedFileGoesToTheSafeDirectory

  const std::string moved = "02-13 22:10 Move C:\\FIDO\\TOSS\\";
  test::ScenarioRun run = ExpectMovRun(
      bbs, {"Sunday", "02-13-1994 22:10:00"},
      {.arguments = {"MOV", "-fTIC", "-p"},
       .command = "MOV -FTIC -P",
       .changes = {.moved = {"FIDO/HOLD/GAMES.ZIP -> FIDO/TOSS/GAMES.ZIP",
                             "FIDO/HOLD/NEWUTIL.ZIP -> FIDO/TOSS/NEWUTIL.ZIP",
                             "FIDO/HOLD/NODEDIFF.A52 -> FIDO/TOSS/NODEDIFF.A52",
                             "FIDO/HOLD/TX000001.TIC -> FIDO/TOSS/TX000001.TIC",
                             "FIDO/HOLD/TX000002.TIC -> FIDO/TOSS/TX000002.TIC",
                             "FIDO/HOLD/TX000003.TIC -> FIDO/TOSS/TX000003.TIC"},
                   .written = {"BBS/IDX/STIC.MSG", "BBS/LOGS/SKAV.LOG", "BBS/LOGS/SMOV.LOG"}},
       .trying = " Trying to move all file(s) matching filespec *.TIC",
       .log = {" 02-13-94 22:10 Op=Move TX000001.TIC to C:\\FIDO\\TOSS\\",
               " 02-13-94 22:10 Op=Move NODEDIFF.A52 to C:\\FIDO\\TOSS\\",
               " 02-13-94 22:10 Op=Move TX000002.TIC to C:\\FIDO\\TOSS\\",
               " 02-13-94 22:10 Op=Move NEWUTIL.ZIP to C:\\FIDO\\TOSS\\",
               " 02-13-94 22:10 Op=Move TX000003.TIC to C:\\FIDO\\TOSS\\",
               " 02-13-94 22:10 Op=Move GAMES.ZIP to C:\\FIDO\\TOSS\\",
               " 02-13-94 22:10 Op=Skip TX000004.TIC stays in C:\\FIDO\\HOLD\\: UTILS2.ZIP has "
               "not arrived; waiting since 02-12-94 21:05",
               " ", " 6 of 8 TIC file(s) processed..."},
       .movLog = {
           moved + Listed(sample::kTic1), moved + "NODEDIFF.A52   Match File for TX000001.TIC",
           moved + Listed(sample::kTic2), moved + "NEWUTIL.ZIP    Match File for TX000002.TIC",
           moved + Listed(sample::kTic3), moved + "GAMES.ZIP      Match File for TX000003.TIC"}});
  const std::string dots(70, '.');
  EXPECT_EQ(bbs.Lines("BBS/IDX/STIC.MSG"),
            (Texts{Blanks(27) + "The Old Mill BBS",
                   "            The following files were received on 02-13-1994",
                   std::string(70, '-'), "File: NODEDIFF.A52" + Blanks(38) + "Area: NODEDIFF",
                   "Desc: WEEKLY NODEDIFF FOR ZONE 1", dots,
                   "File: NEWUTIL.ZIP" + Blanks(39) + "Area: UTILS",
                   "Desc: NEWUTIL 2.1 - A SMALL UTILITY THAT SORTS, PACKS AND CHECKS THE",
                   "      FILES OF A FILE ECHO BEFORE THEY ARE TOSSED, WRITTEN FOR THIS",
                   "      DEMO", dots, "File: GAMES.ZIP" + Blanks(41) + "Area: GAMES",
                   "Desc: THIS FILE HAS NOT ARRIVED YET", dots, "Total number of files 3 ", " "}));
  EXPECT_EQ(
      test::ScreenLines(run.result.screen),
      FinalScreen(kSundayLine, {"", "Trying to move all file(s) matching filespec *.TIC",
                                kScreenFromTo, "", "Moving file to C:\\FIDO\\TOSS\\TX000001.TIC",
                                "Moving file to C:\\FIDO\\TOSS\\NODEDIFF.A52",
                                "Moving file to C:\\FIDO\\TOSS\\TX000002.TIC",
                                "Moving file to C:\\FIDO\\TOSS\\NEWUTIL.ZIP",
                                "Moving file to C:\\FIDO\\TOSS\\TX000003.TIC",
                                "Moving file to C:\\FIDO\\TOSS\\GAMES.ZIP",
                                "TX000004.TIC waits since 02-12-94 21:05: UTILS2.ZIP has not "
                                "arrived",
                                "", " 6 of 8 TIC file(s) processed...", "",
                                "Culling C:\\BBS\\LOGS\\SMOV.LOG", "", "SKAV down at 22:10..."}));

  // Monday: the sysop has fetched UTILS2.ZIP into the hold directory by hand. The last TIC file
  // goes with it, and the posting message is written anew with its one entry.
  bbs.Put("FIDO/HOLD/UTILS2.ZIP", "The second part of the utility (demo data)\r\n",
          "02-14-1994 09:00");
  ExpectMovRun(
      bbs, {"Monday", "02-14-1994 22:10:00"},
      {.arguments = {"MOV", "-fTIC", "-p"},
       .command = "MOV -FTIC -P",
       .changes = {.moved = {"FIDO/HOLD/TX000004.TIC -> FIDO/TOSS/TX000004.TIC",
                             "FIDO/HOLD/UTILS2.ZIP -> FIDO/TOSS/UTILS2.ZIP"},
                   .written = {"BBS/IDX/STIC.MSG", "BBS/LOGS/SKAV.LOG", "BBS/LOGS/SMOV.LOG"}},
       .trying = " Trying to move all file(s) matching filespec *.TIC",
       .log = {" 02-14-94 22:10 Op=Move TX000004.TIC to C:\\FIDO\\TOSS\\",
               " 02-14-94 22:10 Op=Move UTILS2.ZIP to C:\\FIDO\\TOSS\\", " ",
               " 2 of 2 TIC file(s) processed..."},
       .movLog = {"02-14 22:10 Move C:\\FIDO\\TOSS\\" + Listed(sample::kTic4),
                  "02-14 22:10 Move C:\\FIDO\\TOSS\\UTILS2.ZIP     Match File for TX000004.TIC"}});
  EXPECT_EQ(
      bbs.Lines("BBS/IDX/STIC.MSG"),
      (Texts{Blanks(27) + "The Old Mill BBS",
             "            The following files were received on 02-14-1994", std::string(70, '-'),
             "File: UTILS2.ZIP" + Blanks(40) + "Area: UTILS",
             "Desc: THE SECOND PART, STILL ON ITS WAY", dots, "Total number of files 1 ", " "}));
}

}  // namespace
}  // namespace skav
