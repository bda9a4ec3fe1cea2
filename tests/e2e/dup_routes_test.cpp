// SPDX-License-Identifier: GPL-2.0-or-later
// Every outcome of the check on each route: the same drive, another drive, and -k.
#include "support/bbs.h"

namespace skav {
namespace {

using test::ScreenLines;

// One way for files to leave the inbound directory. The hold and safe strings are DOS paths for
// the configuration and the expected messages, while holdDir and safeDir name the same places for
// the checks on the host, so each pair must be changed together.
struct Route {
  const char* what;
  std::vector<std::string> arguments;
  std::string hold;  // HOLD_DIR, SAFE_DIR and where they lie under the root
  std::string safe;
  std::string holdDir;
  std::string safeDir;
  // Selects the wording "Copying" or "Moving" for a new file. It says nothing about the source,
  // which goes after a copy to another drive as well.
  bool copies;
  // True when the inbound files, the duplicate included, must still be there after the run.
  bool keeps;
};

const Route kRoutes[] = {
    {"the same drive",
     {"DUP"},
     "C:\\BBS\\HOLD\\",
     "C:\\BBS\\SAFE\\",
     "BBS/HOLD",
     "BBS/SAFE",
     false,
     false},
    {"another drive", {"DUP"}, "D:\\HOLD\\", "D:\\SAFE\\", "D/HOLD", "D/SAFE", true, false},
    {"-k on the same drive",
     {"DUP", "-k"},
     "C:\\BBS\\HOLD\\",
     "C:\\BBS\\SAFE\\",
     "BBS/HOLD",
     "BBS/SAFE",
     true,
     true},
};

// Four inbound files in this listing order: a duplicate, a new file, a changed file, and a new
// file whose name is waiting in the hold directory.
void WriteInbound(const test::Bbs& bbs, const Route& route) {
  const char* names[] = {"DUPE.ZIP", "NEW.ZIP", "CHANGED.ZIP", "TAKEN.ZIP"};
  for (int i = 0; i < 4; ++i) {
    // Size and letter tell the files apart wherever they end up: DUPE.ZIP is 100 times 'a',
    // NEW.ZIP 101 times 'b', CHANGED.ZIP 102 times 'c' and TAKEN.ZIP 103 times 'd'.
    bbs.WriteFile(std::string("BBS/IN/") + names[i],
                  std::string(100 + i, 'a' + static_cast<char>(i)));
    const char* times[] = {"08:00", "09:00", "10:00", "11:00"};
    test::SetTime(bbs.Host(std::string("BBS/IN/") + names[i]),
                  std::string("02-11-1994 ") + times[i]);
  }
  bbs.WriteFile(route.holdDir + "/TAKEN.ZIP", "waiting");
  bbs.WriteFile(route.safeDir + "/CHANGED.ZIP", "an older changed file");
  // DUPE.ZIP matches its record in full. CHANGED.ZIP has the recorded date and time but 102 bytes
  // against 99, so the size alone makes it changed. The other two names have no record.
  bbs.WriteConfig(
      {"DUPE.ZIP               100 02-11-94  08:00   New  Friday     02-11-94  08:30:00",
       "CHANGED.ZIP             99 02-11-94  10:00   New  Friday     02-11-94  10:30:00"},
      "BBS/IDX/SKAV.IDX");
}

TEST(DupRoutes, EveryOutcomeOnEveryRoute) {
  for (const Route& route : kRoutes) {
    SCOPED_TRACE(route.what);
    // A new tree for each route keeps the index, log and alarms of one from reaching the next.
    test::Bbs bbs;
    for (const std::string& dir : {route.holdDir, route.safeDir}) test::MakeDirs(bbs.Host(dir));
    std::vector<std::string> config = bbs.DefaultConfig();
    config[2] = "HOLD_DIR=" + route.hold;
    config[4] = "SAFE_DIR=" + route.safe;
    bbs.WriteConfig(config);
    WriteInbound(bbs, route);
    test::RunResult r = bbs.Run(route.arguments, {"SKAV_DRIVE_D=" + bbs.Host("D")});
    ASSERT_EQ(r.status, 0) << r.output;

    std::string toHold = route.copies ? "+ Copying file to " : "+ Moving file to ";
    std::vector<std::string> screen = ScreenLines(r.screen);
    // Stops here on a short screen, since the range taken below would otherwise run past its end.
    ASSERT_GE(screen.size(), 17u);
    // Nine heading rows come first, so row 9 is the first file. TAKEN.ZIP is counted among the new
    // files although it goes to SAFE_DIR, hence 2 new; the count of stopped overwrites is checked
    // in the log.
    EXPECT_EQ(std::vector<std::string>(screen.begin() + 9, screen.begin() + 17),
              (std::vector<std::string>{
                  route.keeps ? "DUPE.ZIP      (-k) Keeping duplicate file DUPE.ZIP"
                              : "DUPE.ZIP      - Deleting duplicate file DUPE.ZIP",
                  "NEW.ZIP       " + toHold + route.hold + "NEW.ZIP",
                  "CHANGED.ZIP   ? Changed file to " + route.safe + "CHANGED.ZIP",
                  "TAKEN.ZIP     ! Stopped Overwrite of " + route.hold + "TAKEN.ZIP",
                  "",
                  " 2            File(s) New",
                  " 1            File(s) Duplicated",
                  " 1            File(s) Changed",
              }));
    std::vector<std::string> log = bbs.LogLines();
    // Cuts off the nine heading lines and the last eight: a blank, four counts, a blank, the
    // closing message and the rule. What remains is one line for each file.
    std::vector<std::string> pass(log.begin() + 9, log.end() - 8);
    std::vector<std::string> expected;
    expected.push_back(route.keeps ? "  (-k) Keeping duplicate file DUPE.ZIP"
                                   : "  - Deleting duplicate file DUPE.ZIP");
    // Only the log mentions the replaced older copy; the screen line for the same file ends at the
    // path.
    expected.insert(expected.end(), {"  " + toHold + route.hold + "NEW.ZIP",
                                     // the safe directory holds an older CHANGED.ZIP
                                     "  ? Changed file to " + route.safe +
                                         "CHANGED.ZIP (older copy replaced)",
                                     "  ! Stopped Overwrite of " + route.hold + "TAKEN.ZIP"});
    EXPECT_EQ(pass, expected);
    EXPECT_EQ(log[log.size() - 4], "  1            File(s) Overwrites Stopped !");

    // Where the files are now.
    EXPECT_EQ(test::ReadFile(bbs.Host(route.holdDir + "/NEW.ZIP")), std::string(101, 'b'));
    EXPECT_EQ(test::ReadFile(bbs.Host(route.safeDir + "/CHANGED.ZIP")), std::string(102, 'c'));
    EXPECT_EQ(test::ReadFile(bbs.Host(route.safeDir + "/TAKEN.ZIP")), std::string(103, 'd'));
    // The file that was waiting keeps its content, so the newcomer of that name must not have been
    // written over it.
    EXPECT_EQ(test::ReadFile(bbs.Host(route.holdDir + "/TAKEN.ZIP")), "waiting");
    std::vector<std::string> left =
        route.keeps ? std::vector<std::string>{"CHANGED.ZIP", "DUPE.ZIP", "NEW.ZIP", "TAKEN.ZIP"}
                    : std::vector<std::string>{};
    EXPECT_EQ(test::ListDir(bbs.Host("BBS/IN")), left);

    // The index is the same on every route. Saf marks the file diverted because its name was
    // taken, Chg the one that differs from its record, and the duplicate gets no new record.
    EXPECT_EQ(bbs.FileLines("BBS/IDX/SKAV.IDX"),
              (std::vector<std::string>{
                  "NEW.ZIP                101 02-11-94  09:00   New  Saturday   02-12-94  21:05:09",
                  "CHANGED.ZIP            102 02-11-94  10:00   Chg  Saturday   02-12-94  21:05:09",
                  "TAKEN.ZIP              103 02-11-94  11:00   Saf  Saturday   02-12-94  21:05:09",
                  "DUPE.ZIP               100 02-11-94  08:00   New  Friday     02-11-94  08:30:00",
                  "CHANGED.ZIP             99 02-11-94  10:00   New  Friday     02-11-94  10:30:00",
              }));
    // Both diversions raise an alarm, whatever their reason, in the order of the pass.
    EXPECT_EQ(bbs.FileLines("BBS/IDX/S-ALARM.MSG"),
              (std::vector<std::string>{
                  "On 02-12-94 at 21:05 CHANGED.ZIP was placed in the Safe Directory",
                  "On 02-12-94 at 21:05 TAKEN.ZIP was placed in the Safe Directory"}));
  }
}

}  // namespace
}  // namespace skav
