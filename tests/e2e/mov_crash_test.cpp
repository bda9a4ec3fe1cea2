// A MOV run killed at any change it makes to the file system, then run again (the stale busy
// semaphore reset by a key), never loses a file: each incoming file is, whole, in the
// origination, the termination or the safe directory, and the file that was already in the
// termination directory is unchanged.
#include "mov_support.h"

namespace skav {
namespace {

using Lines = test::LineList;

struct CrashScenario {
  std::string title;
  Lines config;            // changes to the fixture's configuration
  std::vector<std::string> arguments;
  std::string toss;        // directories under the scratch root
  std::string safe;
  Lines incoming;          // files of BBS/HOLD, each with its own content
};

void Prepare(test::MovBbs& bbs, const CrashScenario& s) {
  test::MakeDirs(bbs.Host("D/TOSS"));
  test::MakeDirs(bbs.Host("D/SAFE"));
  bbs.Configure(s.config);
  for (size_t i = 0; i < s.incoming.size(); ++i)
    bbs.Hold(s.incoming[i], "content of " + s.incoming[i],
             "01-0" + std::to_string(i + 1) + "-1994 10:00");
  if (s.arguments[1] == "-FTIC") {
    bbs.Hold("A.TIC", "content of A.TIC\r\nFile A.ZIP\r\n", "01-05-1994 10:00");
    bbs.Hold("B.TIC", "content of B.TIC\r\nFile B.ZIP\r\n", "01-06-1994 10:00");
  }
  bbs.WriteFile(s.toss + "/B.ZIP", "was there first");
}

void ExpectNothingLost(const test::MovBbs& bbs, const CrashScenario& s) {
  for (const std::string& name : s.incoming) {
    std::string content = "content of " + name;
    if (name.ends_with(".TIC")) content += "\r\nFile " + name.substr(0, 1) + ".ZIP\r\n";
    bool found = false;
    for (const std::string& dir : {std::string("BBS/HOLD"), s.toss, s.safe})
      found = found || bbs.Content(dir + "/" + name) == content;
    EXPECT_TRUE(found) << name;
  }
  EXPECT_EQ(bbs.Content(s.toss + "/B.ZIP"), "was there first");
}

TEST(MovCrash, NoFileIsEverLost) {
  const CrashScenario scenarios[] = {
      {"renames and a diversion by rename", {}, {"MOV", "-F*.ZIP"}, "BBS/TOSS", "BBS/SAFE",
       {"A.ZIP", "B.ZIP", "C.ZIP"}},
      {"copies and a diversion by copy across drives",
       {"TOSS_DIR=D:\\TOSS\\", "SAFE_DIR=D:\\SAFE\\"}, {"MOV", "-F*.ZIP"}, "D/TOSS", "D/SAFE",
       {"A.ZIP", "B.ZIP", "C.ZIP"}},
      {"TIC pairs with the posting message", {"TOSS_DIR=D:\\TOSS\\"}, {"MOV", "-FTIC", "-P"},
       "D/TOSS", "BBS/SAFE", {"A.ZIP", "B.ZIP"}},
  };
  for (const CrashScenario& s : scenarios) {
    SCOPED_TRACE(s.title);
    bool ranToTheEnd = false;
    for (int crashAt = 1; !ranToTheEnd && crashAt < 1000; ++crashAt) {
      SCOPED_TRACE("SKAV_CRASH_AT=" + std::to_string(crashAt));
      test::MovBbs bbs;
      Prepare(bbs, s);
      const std::string drive = "SKAV_DRIVE_D=" + bbs.Host("D");
      test::RunResult crashed =
          bbs.Run(s.arguments, {drive, "SKAV_CRASH_AT=" + std::to_string(crashAt)});
      ranToTheEnd = crashed.status == 0;
      if (!ranToTheEnd) {
        ASSERT_EQ(crashed.status, 137);
        ExpectNothingLost(bbs, s);
        test::RunResult again = bbs.Run(s.arguments, {drive, "SKAV_KEYS=1"});
        ASSERT_EQ(again.status, 0) << again.output;
      }
      ExpectNothingLost(bbs, s);
      EXPECT_FALSE(bbs.Exists("BBS/SEM/SKAV.BSY"));
      // Plain files all go on the second run. A run killed between a TIC file and its data file
      // leaves the data file in HOLD_DIR with no TIC file to name it: kept, not lost.
      if (s.arguments[1] != "-FTIC") {
        for (const std::string& name : s.incoming) EXPECT_FALSE(bbs.Exists("BBS/HOLD/" + name));
      }
    }
    EXPECT_TRUE(ranToTheEnd);
  }
}

}  // namespace
}  // namespace skav
