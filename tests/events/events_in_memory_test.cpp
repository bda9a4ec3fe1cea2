// SPDX-License-Identifier: GPL-2.0-or-later
// The rotation of the receipt lists over the in-memory file system: the lists as on the disk,
// and the new RECEIVED.NOT committed after the names still awaited reached FREQTHEM.NOW.
#include <algorithm>

#include "config/config.h"
#include "events/events.h"
#include "platform/platform.h"
#include "support/fresh_run.h"
#include "support/memory_fs.h"
#include "support/support.h"

namespace skav {
namespace {

TEST(EventsInMemory, OutstandingNamesAreRequestedAgainAndEachListIsCommitted) {
  test::UseMemoryFs();
  platform::InitHost({"SKAV_DRIVE_C=/c", "SKAV_PAUSE=0"}, false);
  test::FreshRun();
  test::MemoryDirectory("/c/IDX");
  test::Settings().INDEX_DIR = "C:\\IDX\\";
  test::Settings().UNK_DIR = "C:\\UNK\\";
  test::Settings().SATELITE_IN = "C:\\IN\\";
  test::Switches() = ParseCommandLine("DUP");
  test::MemoryFile("/c/IDX/RECEIVED.NOT", "A.ZIP\r\n\r\nb.zip\r\n");
  test::MemoryFile("/c/IDX/S-UPLD.TMP", "NEW.ZIP\r\n");
  test::ForgetMemoryCalls();
  RotateReceiptLists();
  EXPECT_EQ(test::MemoryBytes("/c/IDX/FREQTHEM.NOW"), "A.ZIP\r\nb.zip\r\n");
  EXPECT_EQ(test::MemoryBytes("/c/IDX/RECEIVED.NOT"), "NEW.ZIP\r\n");
  EXPECT_EQ(test::MemoryNames("/c/IDX"),
            (std::vector<std::string>{"FREQTHEM.NOW", "RECEIVED.NOT", "S-UPLD.TMP"}));
  const std::vector<std::string>& calls = test::MemoryCalls();
  // RECEIVED.NOT is the one committed: everything synced before it takes its place, FREQTHEM.NOW
  // among it, and again after.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "sync"), 2);
  test::StopUsingMemoryFs();
  platform::InitHost({}, false);
  test::FreshRun();
}

}  // namespace
}  // namespace skav
