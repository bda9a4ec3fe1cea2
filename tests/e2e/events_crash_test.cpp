// SPDX-License-Identifier: GPL-2.0-or-later
// A DUP run that finds a new upload list, killed right after each of its changes to the file
// system, then a normal run: the master log, RECEIVED.NOT and FREQTHEM.NOW are those of one
// uninterrupted run.
#include "e2e/events_runs.h"

namespace skav {
namespace {

using Lines = std::vector<std::string>;

const std::string kSeparator = std::string(43, '=') + "   ";
const std::string kOldEntry = "UPLOADS.LST             20 02-10-94  19:00 ";
const std::string kNewEntry = "UPLOADS.LST             32 02-11-94  20:00 ";
const Lines kOldMaster = {" ", kOldEntry, kSeparator, "OLD2.ZIP", "OLD3.ZIP"};

void SetUpBbs(const test::Bbs& bbs) {
  test::WriteEventsConfig(bbs);
  bbs.WriteConfig(kOldMaster, "BBS/LOGS/UPLDMSTR.LOG");
  bbs.WriteFile("BBS/IDX/RECEIVED.NOT", "OLD2.ZIP\r\n\r\nOLD3.ZIP\r\n");
  bbs.WriteFile("BBS/IDX/FREQTHEM.NOW", "ANCIENT.ZIP\r\n");
  test::WriteUploadList(bbs, "NEW1.ZIP\r\nnew2.zip\r\n\r\nNEW3.ZIP\r\n", "02-11-1994 20:00");
  bbs.WriteFile("BBS/FILES/NEW2.ZIP", "arrived");
  bbs.WriteFile("BBS/IN/INBOUND.ZIP", "inbound");
}

void ExpectOneRotation(const test::Bbs& bbs) {
  Lines master = kOldMaster;
  master.insert(master.end(), {" ", kNewEntry, kSeparator, "NEW1.ZIP", "new2.zip", "", "NEW3.ZIP"});
  EXPECT_EQ(bbs.LogLines("UPLDMSTR.LOG"), master);
  EXPECT_EQ(bbs.FileLines("BBS/IDX/FREQTHEM.NOW"), (Lines{"OLD2.ZIP", "OLD3.ZIP"}));
  // The search struck off NEW2.ZIP, found in C:\BBS\FILES.
  EXPECT_EQ(bbs.FileLines("BBS/IDX/RECEIVED.NOT"), (Lines{"NEW1.ZIP", "NEW3.ZIP"}));
  EXPECT_FALSE(bbs.Exists("BBS/IDX/SKAVUPL.NOT"));
}

// `cut`: "SKAV_CRASH_AT=" (killed right after a change) or "SKAV_POWER_CUT_AT=" (the power
// goes right after a change or a sync, and what had not reached the disk is lost).
void RotatedExactlyOnce(const std::string& cut) {
  {
    SCOPED_TRACE("uninterrupted");
    test::Bbs bbs;
    SetUpBbs(bbs);
    ASSERT_EQ(bbs.Run({"DUP"}).status, 0);
    ExpectOneRotation(bbs);
  }
  bool ranToTheEnd = false;
  for (int crashAt = 1; !ranToTheEnd && crashAt < 1000; ++crashAt) {
    SCOPED_TRACE(cut + std::to_string(crashAt));
    test::Bbs bbs;
    SetUpBbs(bbs);
    test::RunResult crashed = bbs.Run({"DUP"}, {cut + std::to_string(crashAt)});
    ranToTheEnd = crashed.status == 0;
    if (!ranToTheEnd) {
      ASSERT_EQ(crashed.status, 137) << crashed.output;
      test::RunResult next = bbs.Run({"DUP"}, {"SKAV_KEYS=1"});
      ASSERT_EQ(next.status, 0) << next.output;
    }
    ExpectOneRotation(bbs);
  }
  EXPECT_TRUE(ranToTheEnd);
}

TEST(EventsCrash, NewUploadListIsRotatedExactlyOnce) { RotatedExactlyOnce("SKAV_CRASH_AT="); }

TEST(EventsPowerCut, NewUploadListIsRotatedExactlyOnce) {
  RotatedExactlyOnce("SKAV_POWER_CUT_AT=");
}

}  // namespace
}  // namespace skav
