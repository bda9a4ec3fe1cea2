// SPDX-License-Identifier: GPL-2.0-or-later
#include "e2e/events_runs.h"

namespace skav {
namespace {

using test::HasLines;
using test::ScreenLines;

void Arrive(const test::Bbs& bbs, const std::string& name, const std::string& when) {
  bbs.WriteFile("BBS/FILES/" + name, "data of " + name);
  test::SetTime(bbs.Host("BBS/FILES/" + name), when);
}

// A list of three names arrives, two of the files turn up, and a new list arrives whose files
// are all there already: the third name is requested again and the BBS may start.
TEST(EventStory, ListsArriveFilesTurnUpAndTheBbsMayStart) {
  test::Bbs bbs;
  test::WriteEventsConfig(bbs, {"REC_ALL"});

  bbs.clock = "02-12-1994 06:00:00";
  test::WriteUploadList(bbs, "FILE1.ZIP\r\nFILE2.ZIP\r\nFILE3.ZIP\r\n", "02-11-1994 20:00");
  test::RunResult first = bbs.Run({"DUP"});
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(bbs.FileLines("BBS/IDX/RECEIVED.NOT"),
            (std::vector<std::string>{"FILE1.ZIP", "FILE2.ZIP", "FILE3.ZIP"}));
  EXPECT_FALSE(bbs.Exists("BBS/IDX/FREQTHEM.NOW"));
  EXPECT_FALSE(bbs.Exists("BBS/SEM/RUNBBS.NOW"));

  bbs.clock = "02-13-1994 06:00:00";
  Arrive(bbs, "FILE3.ZIP", "02-12-1994 23:10");
  Arrive(bbs, "FILE1.ZIP", "02-12-1994 23:20");
  test::RunResult second = bbs.Run({"DUP"});
  EXPECT_EQ(second.status, 0);
  // The names stand one after another, fourteen columns apart, and the line stays open: the
  // duplicate check then clears the screen, which leaves no trace in the plain text.
  EXPECT_NE(second.output.find("SEARCH_IN=C:\\BBS\\FILES\n\nFILE3.ZIP     FILE1.ZIP   "),
            std::string::npos)
      << second.output;
  EXPECT_EQ(bbs.FileLines("BBS/IDX/RECEIVED.NOT"), std::vector<std::string>{"FILE2.ZIP"});
  EXPECT_FALSE(bbs.Exists("BBS/IDX/FREQTHEM.NOW"));
  EXPECT_FALSE(bbs.Exists("BBS/SEM/RUNBBS.NOW"));

  bbs.clock = "02-14-1994 06:00:00";
  Arrive(bbs, "FILE4.ZIP", "02-13-1994 22:00");
  Arrive(bbs, "FILE5.ZIP", "02-13-1994 22:05");
  test::WriteUploadList(bbs, "file4.zip\r\nFILE5.ZIP\r\n", "02-13-1994 21:00");
  test::RunResult third = bbs.Run({"DUP"});
  EXPECT_EQ(third.status, 0);
  EXPECT_EQ(bbs.FileLines("BBS/IDX/FREQTHEM.NOW"), std::vector<std::string>{"FILE2.ZIP"});
  // Struck off to the last name: the search deleted the list, the BBS start made it again, empty.
  EXPECT_EQ(test::ReadFile(bbs.Host("BBS/IDX/RECEIVED.NOT")), "");
  EXPECT_TRUE(bbs.Exists("BBS/SEM/RUNBBS.NOW"));
  EXPECT_EQ(test::ReadFile(bbs.Host("BBS/SEM/RUNBBS.NOW")), "");

  std::vector<std::string> master = bbs.LogLines("UPLDMSTR.LOG");
  EXPECT_EQ(test::CountOf(master, std::string(43, '=') + "   "), 2);
  EXPECT_EQ(master.back(), "FILE5.ZIP");
  EXPECT_EQ(test::CountOf(bbs.LogLines(), " Found new C:\\BBS\\UPLOADS.LST"), 2);
}

// A run stopped at any point leaves every name that has not turned up in RECEIVED.NOT.
TEST(EventStory, InterruptedSearchNeverLosesAName) {
  for (int crashAt = 1;; ++crashAt) {
    SCOPED_TRACE(crashAt);
    test::Bbs bbs;
    test::WriteEventsConfig(bbs, {"SEARCH_IN=C:\\BBS\\MORE"});
    test::MakeDirs(bbs.Host("BBS/MORE"));
    bbs.WriteFile("BBS/FILES/A.ZIP", "a");
    bbs.WriteFile("BBS/MORE/B.ZIP", "b");
    bbs.WriteFile("BBS/IDX/RECEIVED.NOT", "a.zip\r\nB.ZIP\r\nC.ZIP\r\n");
    test::RunResult r = bbs.Run({"DUP"}, {"SKAV_CRASH_AT=" + std::to_string(crashAt)});
    std::vector<std::string> left = bbs.FileLines("BBS/IDX/RECEIVED.NOT");
    EXPECT_NE(std::find(left.begin(), left.end(), "C.ZIP"), left.end());
    if (r.status != 137) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(left, std::vector<std::string>{"C.ZIP"});
      break;
    }
    ASSERT_LT(crashAt, 2000);
  }
}

}  // namespace
}  // namespace skav
