// SPDX-License-Identifier: GPL-2.0-or-later
// The events over the in-memory file system: the rotation of the receipt lists (the new
// RECEIVED.NOT committed after the names still awaited reached FREQTHEM.NOW), and whole DUP runs
// with a new upload list, an inbound search and the culling of the upload log, whose syncs do
// not grow with the files they handle.
#include <algorithm>
#include <ctime>

#include "app/app.h"
#include "config/config.h"
#include "events/events_internal.h"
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

// The BBS of the run: C:\ is the memory's root, the working directory.
const std::vector<std::string> kConfig = {
    "BBS_NAME=The Test BBS",       "SATELITE_IN=C:\\BBS\\IN\\",  "HOLD_DIR=C:\\BBS\\HOLD\\",
    "TOSS_DIR=C:\\BBS\\TOSS\\",   "SAFE_DIR=C:\\BBS\\SAFE\\",   "INDEX_DIR=C:\\BBS\\IDX\\",
    "LOG_DIR=C:\\BBS\\LOGS\\",    "SEM_DIR=C:\\BBS\\SEM\\",     "UNK_DIR=C:\\BBS\\UNK\\",
    "UPLD_FILE=C:\\BBS\\UPLOADS.LST", "LOG_SIZE=8",                 "SEARCH_IN=C:\\BBS\\FIDO\\",
};

class DupRunInMemory : public ::testing::Test {
 protected:
  void TearDown() override {
    test::StopUsingMemoryFs();
    platform::InitHost({}, false);
    test::FreshRun();
  }

  // A DUP run over `files` new files in the inbound directory, with a new upload list that
  // awaits them, FOUND.ZIP (which lies in the searched directory) and LATER.ZIP; RECEIVED.NOT
  // still awaits OLD.ZIP of the list before. Its exit status, and the calls it made.
  std::vector<std::string> Run(int files, int& status) {
    test::UseMemoryFs();
    platform::InitHost({"SKAV_DRIVE_C=/", "SKAV_PAUSE=0", "SKAV_CLOCK=02-12-1994 21:05:09"}, false);
    test::FreshRun();
    for (const char* dir : {"/BBS/IN", "/BBS/HOLD", "/BBS/TOSS", "/BBS/SAFE", "/BBS/IDX",
                            "/BBS/LOGS", "/BBS/SEM", "/BBS/UNK", "/BBS/FIDO"})
      test::MemoryDirectory(dir);
    std::string config;
    for (const std::string& line : kConfig) config += line + "\r\n";
    test::MemoryFile("/SKAV.CFG", config);
    std::time_t hourAgo = std::time(nullptr) - 3600;  // at rest: no longer arriving
    std::string list;
    for (int i = 0; i < files; ++i) {
      std::string name = "NEW" + std::to_string(i) + ".ZIP";
      test::MemoryFile("/BBS/IN/" + name, "new " + std::to_string(i), hourAgo);
      list += name + "\r\n";
    }
    test::MemoryFile("/BBS/UPLOADS.LST", list + "FOUND.ZIP\r\nLATER.ZIP\r\n", hourAgo);
    test::MemoryFile("/BBS/FIDO/FOUND.ZIP", "found", hourAgo);
    test::MemoryFile("/BBS/IDX/RECEIVED.NOT", "OLD.ZIP\r\n", hourAgo);
    std::string olderRecords;
    for (int i = 1; i <= 10; ++i) olderRecords += "older " + std::to_string(i) + "\r\n";
    test::MemoryFile("/BBS/LOGS/UPLDMSTR.LOG", olderRecords, hourAgo);
    test::ForgetMemoryCalls();
    status = RunCommandTail("DUP");
    return test::MemoryCalls();
  }

  static long Syncs(const std::vector<std::string>& calls) {
    return std::count(calls.begin(), calls.end(), "sync");
  }

  // No scratch file of the run is left anywhere.
  static void NothingLeftOver() {
    for (const char* dir : {"/", "/BBS", "/BBS/IN", "/BBS/HOLD", "/BBS/SAFE", "/BBS/IDX",
                            "/BBS/LOGS", "/BBS/SEM"})
      for (const std::string& name : test::MemoryNames(dir))
        EXPECT_FALSE(name.starts_with(".")) << dir << "/" << name;
  }
};

TEST_F(DupRunInMemory, TheListIsTakenTheInboundSearchedAndTheUploadLogCulled) {
  int status = -1;
  long two = Syncs(Run(2, status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(test::MemoryNames("/BBS/IN"), std::vector<std::string>{});
  EXPECT_EQ(test::MemoryNames("/BBS/HOLD"), (std::vector<std::string>{"NEW0.ZIP", "NEW1.ZIP"}));
  EXPECT_EQ(test::Lines(test::MemoryBytes("/BBS/IDX/SKAV.IDX")).size(), 2u);
  // The names the list before still awaited are asked for again; of the new list, the search
  // struck off the file it found.
  EXPECT_EQ(test::MemoryBytes("/BBS/IDX/FREQTHEM.NOW"), "OLD.ZIP\r\n");
  EXPECT_EQ(test::MemoryBytes("/BBS/IDX/RECEIVED.NOT"), "NEW0.ZIP\r\nNEW1.ZIP\r\nLATER.ZIP\r\n");
  // The master log's new record (a blank line, the list's listing line, the separator and the
  // four names) and the one older line before it that fits in LOG_SIZE.
  std::vector<std::string> master = test::Lines(test::MemoryBytes("/BBS/LOGS/UPLDMSTR.LOG"));
  ASSERT_EQ(master.size(), 8u);
  EXPECT_EQ(master[0], "older 10");
  EXPECT_EQ(master[1], " ");
  EXPECT_TRUE(master[2].starts_with("UPLOADS.LST ")) << master[2];
  EXPECT_EQ(master[3], std::string(43, '=') + "   ");
  EXPECT_EQ(std::vector<std::string>(master.begin() + 4, master.end()),
            (std::vector<std::string>{"NEW0.ZIP", "NEW1.ZIP", "FOUND.ZIP", "LATER.ZIP"}));
  EXPECT_FALSE(test::MemoryExists("/BBS/SEM/SKAV.BSY"));
  NothingLeftOver();
  // Ten more files and ten more names: the same syncs.
  EXPECT_EQ(Syncs(Run(12, status)), two);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(test::MemoryNames("/BBS/HOLD").size(), 12u);
  EXPECT_EQ(test::Lines(test::MemoryBytes("/BBS/IDX/RECEIVED.NOT")).size(), 13u);
  NothingLeftOver();
}

}  // namespace
}  // namespace skav
