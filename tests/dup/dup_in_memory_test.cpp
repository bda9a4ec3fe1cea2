// SPDX-License-Identifier: GPL-2.0-or-later
// The DUP pass over the in-memory file system: its outcome, and syncs that do not grow with the
// files it handles.
#include <algorithm>
#include <ctime>
#include <map>

#include "app/app.h"
#include "config/config.h"
#include "dup/dup_fixture.h"
#include "dup/dup_internal.h"
#include "platform/platform.h"
#include "services/calendar.h"
#include "services/system_log.h"
#include "support/fresh_run.h"
#include "support/host_doubles.h"
#include "support/run_state.h"
#include "support/memory_fs.h"
#include "support/support.h"

namespace skav {
namespace {

// Builds a file time in the host's local zone from calendar numbers. std::tm counts years from
// 1900 and months from 0, so 1994, 2 becomes 94, 1.
std::time_t LocalTime(int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  // A negative value makes mktime work out for itself whether daylight saving applies, so the hour
  // given stays the local hour.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// Must agree with the DUPE.ZIP that the tests create: "duplicate" is 9 bytes and its time is
// 02-11-94 09:00. Change one and the other has to follow, or the file no longer matches its
// record.
const std::string kDupeRecord =
    "DUPE.ZIP                 9 02-11-94  09:00   New  Friday     02-11-94  09:30:00";

class DupInMemoryTest : public ::testing::Test {
 protected:
  void TearDown() override {
    test::StopUsingMemoryFs();
    platform::InitHost({}, false);
    test::FreshRun();
  }
  // One DUP run over `fresh` new files and DUPE.ZIP, whose record the index holds; its calls.
  std::vector<std::string> Run(int fresh) {
    test::UseMemoryFs();
    platform::InitHost({"SKAV_DRIVE_C=/c", "SKAV_PAUSE=0", "SKAV_CLOCK=02-12-1994 14:05:09"},
                       false);
    test::FreshRun();
    ComputeToday();
    for (const char* dir : {"/c/IN", "/c/HOLD", "/c/SAFE", "/c/IDX"}) test::MemoryDirectory(dir);
    test::UseDupSettings();
    test::Settings().SETTLE_TIME = 0;
    EXPECT_EQ(platform::CodeOf(platform::OpenForAppending(ctx.systemLog, "C:\\SKAV.LOG")), platform::kOk);
    test::MemoryFile("/c/IDX/SKAV.IDX", kDupeRecord + "\r\n");
    test::MemoryFile("/c/IN/DUPE.ZIP", "duplicate", LocalTime(1994, 2, 11, 9, 0));
    for (int i = 0; i < fresh; ++i)
      test::MemoryFile("/c/IN/NEW" + std::to_string(i) + ".ZIP", "new", LocalTime(1994, 2, 11, 8, 0));
    // Drops the calls made by the setup above, so the returned list covers the pass alone.
    test::ForgetMemoryCalls();
    std::string failure;
    EXPECT_EQ(test::EndStatus(
                  [] {
                    // Local to the body, so a second Run in the same test begins with no state
                    // from the first.
                    DupRun run;
                    // The order matters: PrepareIndex sets the kept records aside, the pass
                    // appends its own to the index, and the merge then puts the kept ones after
                    // them.
                    PrepareIndex(run);
                    RunDupPass(run);
                    MergeKeptRecords(run);
                    platform::Must(platform::SyncChanges());
                  },
                  &failure),
              -1)
        << failure;
    return test::MemoryCalls();
  }
  static long Syncs(const std::vector<std::string>& calls) {
    return std::count(calls.begin(), calls.end(), "sync");
  }
};

TEST_F(DupInMemoryTest, NewFilesGoToHoldAndTheDuplicateGoes) {
  long two = Syncs(Run(2));
  // Without this, the comparison of sync counts below would also hold if no sync were ever
  // recorded.
  EXPECT_GT(two, 0);
  EXPECT_EQ(test::MemoryNames("/c/IN"), std::vector<std::string>{});
  EXPECT_EQ(test::MemoryNames("/c/HOLD"), (std::vector<std::string>{"NEW0.ZIP", "NEW1.ZIP"}));
  std::vector<std::string> index = test::Lines(test::MemoryBytes("/c/IDX/SKAV.IDX"));
  ASSERT_EQ(index.size(), 3u);
  // The first 43 columns are the listing part: name 12, size 14, a blank, date 8, two blanks, time
  // 5, a blank. The size 3 is the length of "new".
  EXPECT_EQ(index[0].substr(0, 43), "NEW0.ZIP                 3 02-11-94  08:00 ");
  EXPECT_EQ(index[1].substr(0, 43), "NEW1.ZIP                 3 02-11-94  08:00 ");
  EXPECT_EQ(index[2], kDupeRecord);
  // Ten more files, the same syncs.
  EXPECT_EQ(Syncs(Run(12)), two);
  // Twelve, not fourteen: the files of the first Run are gone when the second begins.
  EXPECT_EQ(test::MemoryNames("/c/HOLD").size(), 12u);
}

// Every file of the memory's tree below `directory`, by path: its bytes ("/" for a directory).
void TreeBelow(const std::string& directory, std::map<std::string, std::string>& tree) {
  // Goes depth first; the recursion ends at a path for which MemoryNames gives nothing.
  for (const std::string& name : test::MemoryNames(directory)) {
    std::string path = directory + "/" + name;
    std::vector<std::string> inside = test::MemoryNames(path);
    tree[path] = inside.empty() ? test::MemoryBytes(path) : "/";
    TreeBelow(path, tree);
  }
}

// Starts from "" rather than "/", since TreeBelow adds the slash itself: the first level becomes
// "/BBS", not "//BBS".
std::map<std::string, std::string> Tree() {
  std::map<std::string, std::string> tree;
  TreeBelow("", tree);
  return tree;
}

// A whole dry run over the memory: its memory files are made there too, and it changes nothing.
TEST_F(DupInMemoryTest, ADryRunChangesNothingAndShowsWhatItWouldWrite) {
  test::UseMemoryFs();
  test::CaptureStandardOutput();
  platform::InitHost({"SKAV_DRIVE_C=/", "SKAV_PAUSE=0", "SKAV_CLOCK=02-12-1994 14:05:09"}, true,
                     true);
  test::FreshRun();
  for (const char* dir : {"/BBS/IN", "/BBS/HOLD", "/BBS/SAFE", "/BBS/IDX", "/BBS/LOGS", "/BBS/SEM"})
    test::MemoryDirectory(dir);
  test::MemoryFile("/SKAV.CFG",
                   "BBS_NAME=The Test BBS\r\nSATELITE_IN=C:\\BBS\\IN\\\r\n"
                   "HOLD_DIR=C:\\BBS\\HOLD\\\r\nTOSS_DIR=C:\\BBS\\HOLD\\\r\n"
                   "SAFE_DIR=C:\\BBS\\SAFE\\\r\nINDEX_DIR=C:\\BBS\\IDX\\\r\n"
                   "LOG_DIR=C:\\BBS\\LOGS\\\r\nSEM_DIR=C:\\BBS\\SEM\\\r\n");
  test::MemoryFile("/BBS/IDX/SKAV.IDX", kDupeRecord + "\r\n");
  test::MemoryFile("/BBS/IN/DUPE.ZIP", "duplicate", LocalTime(1994, 2, 11, 9, 0));
  test::MemoryFile("/BBS/IN/NEW.ZIP", "new", LocalTime(1994, 2, 11, 8, 0));
  // Taken after the last setup file and before the run, so any file added, removed or rewritten by
  // the run shows up in the comparison.
  std::map<std::string, std::string> before = Tree();

  EXPECT_EQ(RunCommandTail("DUP"), 0);

  EXPECT_EQ(Tree(), before);
  // Screen lines end in CR LF, the shown lines of files in LF.
  const std::string& output = test::CapturedOutput();
  std::vector<std::string> lines;
  for (size_t at = 0; at < output.size();) {
    // With no further LF, find gives npos and min cuts it to the size; the rest becomes the last
    // line, and end + 1 then ends the loop.
    size_t end = std::min(output.find('\n', at), output.size());
    std::string line = output.substr(at, end - at);
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  // An empty capture would pass the loop below without checking anything.
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines)
    EXPECT_TRUE(line.starts_with("dry run: ") || line == "dry run:" || line.starts_with("dry run /"))
        << line;
  // Counts whole lines that are equal, so an expected 1 fails on a missing line as well as on a
  // repeated one.
  auto shown = [&](const std::string& line) { return std::count(lines.begin(), lines.end(), line); };
  EXPECT_EQ(shown("dry run: DUPE.ZIP      - Deleting duplicate file DUPE.ZIP"), 1) << output;
  EXPECT_EQ(shown("dry run /BBS/LOGS/SKAV.LOG:   - Deleting duplicate file DUPE.ZIP"), 1) << output;
  EXPECT_EQ(shown("dry run /BBS/IDX/SKAV.IDX: NEW.ZIP                  3 02-11-94  08:00   New  "
                  "Saturday   02-12-94  14:05:09"),
            1)
      << output;
}

}  // namespace
}  // namespace skav
