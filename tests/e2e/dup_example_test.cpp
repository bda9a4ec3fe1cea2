// SPDX-License-Identifier: GPL-2.0-or-later
// A DUP run over three inbound files: one new, one duplicate, one changed.
#include "support/bbs.h"

namespace skav {
namespace {

using test::ScreenLines;

// The log comparison below is exact, so the space after the 78 hyphens counts.
const std::string kRule = std::string(78, '-') + " ";

TEST(DupExample, NewDuplicateAndChangedFile) {
  test::Bbs bbs;
  // The fixed clock decides every stamp checked below: 14:05 on the screen and in the alarm,
  // 14:05:00 in the log and in new records. The age of the index records is counted back from this
  // day as well.
  bbs.clock = "02-12-1994 14:05:00";
  for (const char* dir : {"IN", "HOLD", "SAFE"}) test::MakeDirs(bbs.Host(dir));
  std::vector<std::string> config = bbs.DefaultConfig();
  // The settings are replaced by position, so this relies on the order of the lines in
  // DefaultConfig.
  config[1] = "SATELITE_IN=C:\\IN\\";
  config[2] = "HOLD_DIR=C:\\HOLD\\";
  config[4] = "SAFE_DIR=C:\\SAFE\\";
  bbs.WriteConfig(config);

  bbs.WriteFile("IN/NODELIST.A45", std::string(47845, 'n'));
  bbs.WriteFile("IN/FILES.ZIP", std::string(1234, 'f'));
  bbs.WriteFile("IN/INFO.TXT", std::string(512, 'i'));
  test::SetTime(bbs.Host("IN/NODELIST.A45"), "02-10-1994 09:15");
  test::SetTime(bbs.Host("IN/FILES.ZIP"), "02-11-1994 08:00");
  test::SetTime(bbs.Host("IN/INFO.TXT"), "02-11-1994 17:30");
  // The FILES.ZIP record equals the inbound file in size, date and time, which makes it a
  // duplicate. INFO.TXT has two records: the upper one, also stamped later, says 500 bytes and the
  // lower one 512. The inbound file has 512 bytes and is still expected to count as changed, so a
  // match further down does not make it a duplicate.
  const std::vector<std::string> kept = {
      "FILES.ZIP            1,234 02-11-94  08:00   New  Friday     02-11-94  08:10:00",
      "INFO.TXT               500 02-11-94  17:30   New  Friday     02-11-94  17:35:00",
      "INFO.TXT               512 02-11-94  17:30   New  Thursday   02-10-94  18:00:00",
  };
  std::vector<std::string> index = kept;
  // Recorded on 02-07, exactly five days before the clock's 02-12, this record is already dropped,
  // although the messages say "over 5 days old". The kept ones are one and two days old.
  index.push_back("OLD.ZIP               99 02-01-94  10:00   New  Monday     02-07-94  10:05:00");
  bbs.WriteConfig(index, "BBS/IDX/SKAV.IDX");

  test::RunResult r = bbs.Run({"DUP"});
  EXPECT_EQ(r.status, 0);

  std::vector<std::string> screen = {
      "SKAV  v1.99h beta                         02-12-94",
      "══════════════════════════════════════════════════",
      "Today is Saturday 02-12-1994 the Julian Date is 043",
      "",
      "Deleting C:\\BBS\\IDX\\SKAV.IDX entries over 5 days old.",
      "",
      "Duplicate checking C:\\IN\\*.*",
      "Using C:\\BBS\\IDX\\SKAV.IDX",
      "",
      "NODELIST.A45  + Moving file to C:\\HOLD\\NODELIST.A45",
      "FILES.ZIP     - Deleting duplicate file FILES.ZIP",
      "INFO.TXT      ? Changed file to C:\\SAFE\\INFO.TXT",
      "",
      " 1            File(s) New",
      " 1            File(s) Duplicated",
      " 1            File(s) Changed",
      " 0            File(s) Overwrites Stopped !",
      "",
      "Processing C:\\BBS\\IDX\\SKAV.IDX",
      "",
      "SKAV down at 14:05...",
  };
  // The 21 lines above are padded with four empty ones to the 25 rows of the screen, so stray
  // output below the last message fails the comparison too.
  screen.resize(25);
  EXPECT_EQ(ScreenLines(r.screen), screen);

  // The whole log is compared, so it must hold this one run and nothing else. Its pass lines lack
  // the file name column of the screen, and its blank lines consist of one space.
  EXPECT_EQ(bbs.LogLines(), (std::vector<std::string>{
                                "SKAV was fired up on Saturday 02-12-1994 at 14:05:00",
                                " ",
                                " Using configuration file SKAV.CFG",
                                " Command line = SKAV DUP",
                                " ",
                                " Deleting C:\\BBS\\IDX\\SKAV.IDX entries over 5 days old.",
                                " Duplicate checking C:\\IN\\*.*",
                                " Using C:\\BBS\\IDX\\SKAV.IDX",
                                " ",
                                "  + Moving file to C:\\HOLD\\NODELIST.A45",
                                "  - Deleting duplicate file FILES.ZIP",
                                "  ? Changed file to C:\\SAFE\\INFO.TXT",
                                " ",
                                "  1            File(s) New",
                                "  1            File(s) Duplicated",
                                "  1            File(s) Changed",
                                "  0            File(s) Overwrites Stopped !",
                                " ",
                                "SKAV down at 14:05:00",
                                kRule,
                            }));

  // The run's own records come first, in the order of the pass. The duplicate adds none, and the
  // changed file is marked Chg while its older records stay.
  std::vector<std::string> merged = {
      "NODELIST.A45        47,845 02-10-94  09:15   New  Saturday   02-12-94  14:05:00",
      "INFO.TXT               512 02-11-94  17:30   Chg  Saturday   02-12-94  14:05:00",
  };
  merged.insert(merged.end(), kept.begin(), kept.end());
  EXPECT_EQ(bbs.FileLines("BBS/IDX/SKAV.IDX"), merged);
  // The backup is the index after the purge but before the merge: OLD.ZIP is gone and the two new
  // records are not there yet.
  EXPECT_EQ(bbs.FileLines("BBS/IDX/BACKUP.IDX"), kept);
  EXPECT_FALSE(bbs.Exists("BBS/IDX/BACKUP.OWN"));
  // Only the file sent to SAFE_DIR raises an alarm; the new one in HOLD_DIR does not.
  EXPECT_EQ(
      bbs.FileLines("BBS/IDX/S-ALARM.MSG"),
      (std::vector<std::string>{"On 02-12-94 at 14:05 INFO.TXT was placed in the Safe Directory"}));

  EXPECT_EQ(test::ListDir(bbs.Host("IN")), std::vector<std::string>{});
  EXPECT_EQ(test::ReadFile(bbs.Host("HOLD/NODELIST.A45")), std::string(47845, 'n'));
  EXPECT_EQ(test::ReadFile(bbs.Host("SAFE/INFO.TXT")), std::string(512, 'i'));
  // Listing the whole directory also shows that nothing else, such as a partial copy, was left
  // beside the file.
  EXPECT_EQ(test::ListDir(bbs.Host("HOLD")), std::vector<std::string>{"NODELIST.A45"});
  EXPECT_EQ(test::ListDir(bbs.Host("SAFE")), std::vector<std::string>{"INFO.TXT"});
  EXPECT_FALSE(bbs.Exists("BBS/IDX/ASKAVDIR.TMP"));
  EXPECT_FALSE(bbs.Exists("BBS/SEM/SKAV.BSY"));
}

}  // namespace
}  // namespace skav
