// SPDX-License-Identifier: GPL-2.0-or-later
// One file over many days of DUP runs: new, duplicate, changed, duplicate of the changed file,
// and new again once its last record has aged out.
#include <algorithm>

#include "support/bbs.h"

namespace skav {
namespace {

using test::ScreenLines;

TEST(DupStory, AFileOverEightDays) {
  test::Bbs bbs;
  struct Day {
    const char* clock;
    const char* content;  // the file that arrives, and its time
    const char* time;
    std::string line;   // its line of the pass on the screen
    const char* where;  // where it is after the run
  };
  const Day days[] = {
      {"02-12-1994 08:00:00", "first", "02-11-1994 07:00",
       "FILE.ZIP      + Moving file to C:\\BBS\\HOLD\\FILE.ZIP", "BBS/HOLD"},
      {"02-13-1994 08:00:00", "first", "02-11-1994 07:00",
       "FILE.ZIP      - Deleting duplicate file FILE.ZIP", ""},
      {"02-14-1994 08:00:00", "second", "02-13-1994 22:10",
       "FILE.ZIP      ? Changed file to C:\\BBS\\SAFE\\FILE.ZIP", "BBS/SAFE"},
      {"02-15-1994 08:00:00", "second", "02-13-1994 22:10",
       "FILE.ZIP      - Deleting duplicate file FILE.ZIP", ""},
      // Four days after the record of the changed file it still decides.
      {"02-18-1994 08:00:00", "second", "02-13-1994 22:10",
       "FILE.ZIP      - Deleting duplicate file FILE.ZIP", ""},
      // Five days after, it has aged out: the same file is new again.
      {"02-19-1994 08:00:00", "second", "02-13-1994 22:10",
       "FILE.ZIP      + Moving file to C:\\BBS\\HOLD\\FILE.ZIP", "BBS/HOLD"},
  };
  for (const Day& day : days) {
    SCOPED_TRACE(day.clock);
    bbs.clock = day.clock;
    bbs.WriteFile("BBS/IN/FILE.ZIP", day.content);
    test::SetTime(bbs.Host("BBS/IN/FILE.ZIP"), day.time);
    test::RunResult r = bbs.Run({"DUP"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(ScreenLines(r.screen)[9], day.line);
    EXPECT_FALSE(bbs.Exists("BBS/IN/FILE.ZIP"));
    if (*day.where) {
      EXPECT_EQ(test::ReadFile(bbs.Host(std::string(day.where) + "/FILE.ZIP")), day.content);
      std::remove(bbs.Host(std::string(day.where) + "/FILE.ZIP").c_str());  // taken on
    }
  }
  EXPECT_EQ(
      bbs.FileLines("BBS/IDX/SKAV.IDX"),
      (std::vector<std::string>{
          "FILE.ZIP                 6 02-13-94  22:10   New  Saturday   02-19-94  08:00:00"}));
  EXPECT_EQ(
      bbs.FileLines("BBS/IDX/S-ALARM.MSG"),
      (std::vector<std::string>{"On 02-14-94 at 08:00 FILE.ZIP was placed in the Safe Directory"}));
}

TEST(DupStory, TheIndexAfterEachDay) {
  // The records a run leaves: its own first, then the kept ones; a purge age of 2 drops them
  // two days after they were written.
  test::Bbs bbs;
  const char* clocks[] = {"02-12-1994 08:00:00", "02-13-1994 08:00:00", "02-14-1994 08:00:00"};
  const char* names[] = {"A.ZIP", "B.ZIP", "C.ZIP"};
  for (int day = 0; day < 3; ++day) {
    bbs.clock = clocks[day];
    bbs.WriteFile(std::string("BBS/IN/") + names[day], "x");
    test::SetTime(bbs.Host(std::string("BBS/IN/") + names[day]), "02-11-1994 07:00");
    ASSERT_EQ(bbs.Run({"DUP2"}).status, 0);
  }
  EXPECT_EQ(bbs.FileLines("BBS/IDX/SKAV.IDX"),
            (std::vector<std::string>{
                "C.ZIP                    1 02-11-94  07:00   New  Monday     02-14-94  08:00:00",
                "B.ZIP                    1 02-11-94  07:00   New  Sunday     02-13-94  08:00:00",
            }));
  std::vector<std::string> log = bbs.LogLines();
  EXPECT_EQ(std::count(log.begin(), log.end(),
                       " Deleting C:\\BBS\\IDX\\SKAV.IDX entries over 2 days old."),
            3);
}

}  // namespace
}  // namespace skav
