// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/testing.h"
#include "services/culling.h"
#include "support/fresh_run.h"
#include "support/memory_fs.h"
#include "support/support.h"

namespace skav {
namespace {

using test::Exists;
using test::ReadFile;
using test::WriteFile;

// "line 1\r\n" ... "line n\r\n" for from..to.
std::string NumberedLines(int from, int to) {
  // Every line carries its own number, so an expected text shows exactly which lines survived; the
  // CR LF ends match what a culling writes.
  std::string text;
  for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

class CullingTest : public test::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    test::MakeDirs(Path("LOGS"));
  }

  // The logs of a run, culled to 1000 lines unless a test says otherwise.
  LogCulling logs = {1000, "C:\\LOGS\\SKAV.LOG", "C:\\LOGS\\SMOV.LOG",
                     "C:\\LOGS\\UPLDMSTR.LOG"};

  // What a run did: a MOV or a DUP run, and whether it makes the other logs due.
  LogCulling Run(bool mov, bool movProcessed, bool newUploadList) const {
    LogCulling run = logs;
    run.movRun = mov;
    run.movProcessedFiles = movProcessed;
    run.newUploadListFound = newUploadList;
    return run;
  }

  std::string Log(const std::string& name) const { return ReadFile(Path("LOGS/" + name)); }
  // The culling of a log of six lines to three, stopped after each change (or sync) in turn
  // by `settings`; the last names the point by the number appended to it.
  void StoppedAtAnyChange(std::vector<std::string> settings, int points);

  // The screen rows that are not empty, with the empty rows between them.
  std::vector<std::string> Screen() const {
    // Rows count from 1. Trailing empty rows are dropped but leading ones stay, which is why the
    // expected lists below begin with "" for the blank row above each announcement.
    std::vector<std::string> rows;
    for (int row = 1; row <= platform::kScreenRows; ++row) rows.push_back(platform::ScreenRow(row));
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }
};

// A dot counts just when it stands after the last separator: C:\LOG.DIR\SKAV has its dot in the
// directory, so .BAK is appended instead of cutting the path at LOG.
TEST(BackupPath, FromTheLastDotOfTheFileName) {
  const struct {
    const char* log;
    const char* backup;
  } cases[] = {
      {"C:\\LOGS\\SKAV.LOG", "C:\\LOGS\\SKAV.BAK"},
      {"C:\\LOG.DIR\\SKAV.LOG", "C:\\LOG.DIR\\SKAV.BAK"},
      {"C:\\LOG.DIR\\SKAV", "C:\\LOG.DIR\\SKAV.BAK"},
      {"SKAV", "SKAV.BAK"},
      {"C:SMOV.LOG", "C:SMOV.BAK"},
      {"C:\\LOGS\\SKAV.LOG.OLD", "C:\\LOGS\\SKAV.LOG.BAK"},
      {"/srv/bbs/logs/skav.log", "/srv/bbs/logs/skav.BAK"},
      {"C:\\LOGS\\SKAV.", "C:\\LOGS\\SKAV.BAK"},
      // A log named like a backup must not be its own backup.
      {"C:\\LOGS\\OLD.BAK", "C:\\LOGS\\OLD.$$$"},
      {"c:\\logs\\old.bak", "c:\\logs\\old.$$$"},
  };
  for (const auto& c : cases) EXPECT_EQ(BackupPath(c.log), c.backup) << c.log;
}

TEST_F(CullingTest, KeepsTheNewestLines) {
  const struct {
    int lines;
    int firstKept;
  } cases[] = {{1050, 51}, {1001, 2}, {1000, 1}, {999, 1}};
  for (const auto& c : cases) {
    WriteFile(Path("LOGS/SKAV.LOG"), NumberedLines(1, c.lines));
    CullLog("C:\\LOGS\\SKAV.LOG", logs.size);
    EXPECT_EQ(Log("SKAV.LOG"), NumberedLines(c.firstKept, c.lines)) << c.lines;
    EXPECT_FALSE(Exists(Path("LOGS/SKAV.BAK")));
  }
}

TEST_F(CullingTest, LogWithinSizeIsLeftAsItWas) {
  const std::string text = "a\nb\r\nc";  // not rewritten, so not even the line ends change
  WriteFile(Path("LOGS/SKAV.LOG"), text);
  logs.size = 3;
  CullLog("C:\\LOGS\\SKAV.LOG", logs.size);
  EXPECT_EQ(Log("SKAV.LOG"), text);
}

TEST_F(CullingTest, MissingLogIsCreatedEmpty) {
  CullLog("C:\\LOGS\\SKAV.LOG", logs.size);
  EXPECT_TRUE(Exists(Path("LOGS/SKAV.LOG")));
  EXPECT_EQ(Log("SKAV.LOG"), "");
}

TEST_F(CullingTest, LineRulesOfTheTrimmedLog) {
  const std::string longLine(300000, 'L');
  const struct {
    const char* what;
    std::string log;
    std::string culled;
  } cases[] = {
      {"LF alone", "one\ntwo\nthree\n", "two\r\nthree\r\n"},
      {"no end", "one\r\ntwo\r\nthree", "two\r\nthree\r\n"},
      {"Ctrl-Z", "one\r\ntwo\r\nthree\r\n\x1A" "junk\r\n", "two\r\nthree\r\n"},
      {"long lines", longLine + "\r\n" + longLine + "x\r\n" + longLine + "y",
       longLine + "x\r\n" + longLine + "y\r\n"},
      {"empty lines", "\r\n\r\n\r\n", "\r\n\r\n"},
  };
  logs.size = 2;
  for (const auto& c : cases) {
    WriteFile(Path("LOGS/SKAV.LOG"), c.log);
    CullLog("C:\\LOGS\\SKAV.LOG", logs.size);
    EXPECT_EQ(Log("SKAV.LOG"), c.culled) << c.what;
  }
}

TEST_F(CullingTest, StaleBackupIsReplaced) {
  WriteFile(Path("LOGS/SKAV.LOG"), NumberedLines(1, 1002));
  WriteFile(Path("LOGS/SKAV.BAK"), "from an interrupted run\r\n");
  CullLog("C:\\LOGS\\SKAV.LOG", logs.size);
  EXPECT_EQ(Log("SKAV.LOG"), NumberedLines(3, 1002));
  EXPECT_FALSE(Exists(Path("LOGS/SKAV.BAK")));
}

TEST_F(CullingTest, LogNamedLikeABackup) {
  WriteFile(Path("LOGS/OLD.BAK"), NumberedLines(1, 1001));
  CullLog("C:\\LOGS\\OLD.BAK", logs.size);
  EXPECT_EQ(Log("OLD.BAK"), NumberedLines(2, 1001));
  EXPECT_EQ(test::ListDir(Path("LOGS")), (std::vector<std::string>{"OLD.BAK"}));
}

TEST_F(CullingTest, SizeZeroOrBelowCullsNothing) {
  for (long long size : {0LL, -5LL}) {
    logs.size = size;
    WriteFile(Path("LOGS/SMOV.LOG"), NumberedLines(1, 10));
    CullLogs(Run(true, true, true));
    CullLog("C:\\LOGS\\SMOV.LOG", logs.size);
    EXPECT_FALSE(Exists(Path("LOGS/SKAV.LOG"))) << size;  // not even opened
    EXPECT_EQ(Log("SMOV.LOG"), NumberedLines(1, 10)) << size;
    EXPECT_TRUE(Screen().empty()) << size;
  }
}

// A culling stopped right after any of its changes to the disk, or by a power cut right after
// any change or sync, loses no line: the log is either the old one, whole, or the culled one.
// The next culling finishes the work.
TEST_F(CullingTest, StoppedAtAnyChangeLosesNoLine) {
  const struct {
    std::vector<std::string> settings;  // with the number of the change or sync appended
    int points;  // the one after which the culled log is there
  } cases[] = {
      // The backup created, its three lines written, the replace.
      {{"SKAV_CRASH_AT="}, 5},
      // The same, everything synced before the replace and after it, which puts the name in
      // place where names reach the disk by directory syncs.
      {{"SKAV_POWER_CUT_AT="}, 7},
      {{"SKAV_POWER_CUT_NAMES=1", "SKAV_POWER_CUT_AT="}, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings.back());
    StoppedAtAnyChange(c.settings, c.points);
  }
}

void CullingTest::StoppedAtAnyChange(std::vector<std::string> settings, int points) {
  logs.size = 3;
  const std::string old = NumberedLines(1, 6);
  const std::string culled = NumberedLines(4, 6);
  bool finished = false;
  int n = 1;
  for (; !finished && n < 20; ++n) {
    WriteFile(Path("LOGS/SKAV.LOG"), old);
    std::vector<std::string> environment = settings;
    environment.back() += std::to_string(n);
    EXPECT_EXIT(
        {
          InitWith(environment);
          CullLog("C:\\LOGS\\SKAV.LOG", logs.size);
          std::exit(0);
        },
        ::testing::ExitedWithCode(137), "")
        << "the culling makes fewer than " << n << " changes";
    std::string log = Log("SKAV.LOG");
    EXPECT_TRUE(log == old || log == culled) << "stopped at change " << n << ":\n" << log;
    finished = log == culled;
    if (finished) {
      EXPECT_FALSE(Exists(Path("LOGS/SKAV.BAK"))) << n;
    }
    CullLog("C:\\LOGS\\SKAV.LOG", logs.size);
    EXPECT_EQ(Log("SKAV.LOG"), culled) << n;
    EXPECT_FALSE(Exists(Path("LOGS/SKAV.BAK"))) << n;
  }
  EXPECT_TRUE(finished);
  EXPECT_EQ(n - 1, points);
}

TEST_F(CullingTest, FailedReplaceLeavesTheLog) {
  WriteFile(Path("LOGS/SKAV.LOG"), NumberedLines(1, 1001));
  // The backup is complete; putting it in the place of the log is refused.
  platform::SetFaultRule(platform::FaultRule{platform::Change::Rename, "C:\\LOGS\\SKAV.LOG"});
  try {
    CullLog("C:\\LOGS\\SKAV.LOG", logs.size);
    ADD_FAILURE() << "no failure";
  } catch (const platform::Failure& failure) {
    EXPECT_EQ(failure.operation, "renaming");
    EXPECT_EQ(failure.path, "C:\\LOGS\\SKAV.BAK");
  }
  EXPECT_EQ(Log("SKAV.LOG"), NumberedLines(1, 1001));
}

TEST_F(CullingTest, LogThatCannotBeOpenedEndsTheRun) {
  try {
    CullLog("C:\\NODIR\\SKAV.LOG", logs.size);
    ADD_FAILURE() << "no failure";
  } catch (const platform::Failure& failure) {
    EXPECT_EQ(failure.code, platform::kPathNotFound);
    EXPECT_EQ(failure.operation, "opening");
    EXPECT_EQ(failure.path, "C:\\NODIR\\SKAV.LOG");
  }
}

TEST_F(CullingTest, SystemLogShowsCullingOnlyWhenTrimmed) {
  WriteFile(Path("LOGS/SKAV.LOG"), NumberedLines(1, 1000));
  CullLogs(Run(false, false, false));
  EXPECT_TRUE(Screen().empty());
  EXPECT_EQ(Log("SKAV.LOG"), NumberedLines(1, 1000));
  WriteFile(Path("LOGS/SKAV.LOG"), NumberedLines(1, 1001));
  CullLogs(Run(false, false, false));
  EXPECT_EQ(Screen(), (std::vector<std::string>{"", "Culling C:\\LOGS\\SKAV.LOG"}));
  EXPECT_EQ(Log("SKAV.LOG"), NumberedLines(2, 1001));
}

// A run in the system log as the run header and the shutdown write it: five header lines,
// `body` lines of work ("run N line K") and the footer's two lines.
std::string RunInLog(int run, int body) {
  std::string text = "SKAV was fired up on Saturday 02-12-1994 at 21:0" + std::to_string(run) +
                     ":00\r\n \r\n Using configuration file C:\\BBS\\SKAV.CFG\r\n"
                     " Command line = SKAV DUP7\r\n \r\n";
  for (int k = 1; k <= body; ++k)
    text += "run " + std::to_string(run) + " line " + std::to_string(k) + "\r\n";
  return text + "SKAV down at 21:0" + std::to_string(run) + ":30\r\n" + std::string(78, '-') +
         " \r\n";
}

// The system log keeps whole runs: it begins at a run's header, never inside a run.
TEST_F(CullingTest, SystemLogKeepsWholeRuns) {
  // Runs of 10, 12 and 8 lines: 30 in all.
  const std::string log = RunInLog(1, 3) + RunInLog(2, 5) + RunInLog(3, 1);
  const struct {
    long long size;
    std::string kept;
  } cases[] = {
      {30, log},                                  // within size: untouched
      {29, RunInLog(2, 5) + RunInLog(3, 1)},      // one line too many: the whole first run goes
      {20, RunInLog(2, 5) + RunInLog(3, 1)},      // the cut falls on the second run's header
      {19, RunInLog(3, 1)},                       // one line into the second run: it goes too
      {8, RunInLog(3, 1)},                        // exactly the last run
  };
  for (const auto& c : cases) {
    InitWith({});
    logs.size = c.size;
    WriteFile(Path("LOGS/SKAV.LOG"), log);
    CullLogs(Run(false, false, false));
    EXPECT_EQ(Log("SKAV.LOG"), c.kept) << "LOG_SIZE=" << c.size;
    EXPECT_FALSE(Exists(Path("LOGS/SKAV.BAK"))) << c.size;
  }
}

// A newest run longer than LOG_SIZE keeps its five header lines and its newest lines; with
// room for fewer than ten lines, half of it (rounded down) for the header.
TEST_F(CullingTest, RunLongerThanLogSizeKeepsItsHeaderAndItsEnd) {
  const std::string header =
      "SKAV was fired up on Saturday 02-12-1994 at 21:02:00\r\n \r\n"
      " Using configuration file C:\\BBS\\SKAV.CFG\r\n Command line = SKAV DUP7\r\n \r\n";
  const std::string footer = "SKAV down at 21:02:30\r\n" + std::string(78, '-') + " \r\n";
  const struct {
    long long size;
    std::string kept;
  } cases[] = {
      {9, header.substr(0, header.rfind(" \r\n")) +
              "run 2 line 18\r\nrun 2 line 19\r\nrun 2 line 20\r\n" + footer},
      {10, header + "run 2 line 18\r\nrun 2 line 19\r\nrun 2 line 20\r\n" + footer},
      {5, "SKAV was fired up on Saturday 02-12-1994 at 21:02:00\r\n \r\n"
          "run 2 line 20\r\n" + footer},
  };
  for (const auto& c : cases) {
    InitWith({});
    logs.size = c.size;
    WriteFile(Path("LOGS/SKAV.LOG"), RunInLog(1, 2) + RunInLog(2, 20));
    CullLogs(Run(false, false, false));
    EXPECT_EQ(Log("SKAV.LOG"), c.kept) << "LOG_SIZE=" << c.size;
  }
}

// Stopped right after any change, the culling of whole runs leaves the old log or the new one.
TEST_F(CullingTest, WholeRunCullingStoppedAtAnyChangeLosesNoLine) {
  logs.size = 12;
  const std::string old = RunInLog(1, 3) + RunInLog(2, 20);
  const std::string culled = RunInLog(2, 20).substr(0, RunInLog(2, 20).find("run 2")) +
                             "run 2 line 16\r\nrun 2 line 17\r\nrun 2 line 18\r\n"
                             "run 2 line 19\r\n"
                             "run 2 line 20\r\nSKAV down at 21:02:30\r\n" +
                             std::string(78, '-') + " \r\n";
  bool finished = false;
  for (int n = 1; !finished && n < 40; ++n) {
    WriteFile(Path("LOGS/SKAV.LOG"), old);
    EXPECT_EXIT(
        {
          InitWith({"SKAV_CRASH_AT=" + std::to_string(n)});
          CullLogs(Run(false, false, false));
          std::exit(0);
        },
        ::testing::ExitedWithCode(137), "")
        << "the culling makes fewer than " << n << " changes";
    std::string log = Log("SKAV.LOG");
    EXPECT_TRUE(log == old || log == culled) << "stopped at change " << n << ":\n" << log;
    finished = log == culled;
    CullLogs(Run(false, false, false));
    EXPECT_EQ(Log("SKAV.LOG"), culled) << n;
    EXPECT_FALSE(Exists(Path("LOGS/SKAV.BAK"))) << n;
  }
  EXPECT_TRUE(finished);
}

TEST_F(CullingTest, WhichLogsEachRunCulls) {
  const struct {
    const char* command;
    bool movProcessed;
    bool newUploadList;
    bool movCulled;
    bool uploadCulled;
  } cases[] = {
      {"MOV 5", true, false, true, false}, {"MOV", false, false, false, false},
      {"MOV", true, true, true, false},    {"DUP", false, false, false, false},
      {"DUP7 -K", false, true, false, true}, {"DUP", true, true, false, true},
  };
  for (const auto& c : cases) {
    InitWith({});
    WriteFile(Path("LOGS/SKAV.LOG"), NumberedLines(1, 1001));
    WriteFile(Path("LOGS/SMOV.LOG"), NumberedLines(1, 1002));
    WriteFile(Path("LOGS/UPLDMSTR.LOG"), NumberedLines(1, 1003));
    bool mov = std::string_view(c.command).starts_with("MOV");
    CullLogs(Run(mov, c.movProcessed, c.newUploadList));
    std::string what = std::string(c.command) + (c.movProcessed ? " processed" : "") +
                       (c.newUploadList ? " new list" : "");
    EXPECT_EQ(Log("SKAV.LOG"), NumberedLines(2, 1001)) << what;
    EXPECT_EQ(Log("SMOV.LOG"), NumberedLines(c.movCulled ? 3 : 1, 1002)) << what;
    EXPECT_EQ(Log("UPLDMSTR.LOG"), NumberedLines(c.uploadCulled ? 4 : 1, 1003)) << what;
    std::vector<std::string> screen = {"", "Culling C:\\LOGS\\SKAV.LOG"};
    if (c.movCulled) screen.insert(screen.end(), {"", "Culling C:\\LOGS\\SMOV.LOG"});
    if (c.uploadCulled) screen.insert(screen.end(), {"", "Culling C:\\LOGS\\UPLDMSTR.LOG"});
    EXPECT_EQ(Screen(), screen) << what;
  }
}

// The MOV log and the upload master log are announced before they are counted.
TEST_F(CullingTest, OtherLogsAreShownEvenWithinSize) {
  CullLogs(Run(true, true, false));
  EXPECT_EQ(Screen(), (std::vector<std::string>{"", "Culling C:\\LOGS\\SMOV.LOG"}));
  EXPECT_EQ(Log("SMOV.LOG"), "");  // a missing log is created
  InitWith({});
  WriteFile(Path("LOGS/UPLDMSTR.LOG"), NumberedLines(1, 5));
  CullLogs(Run(false, false, true));
  EXPECT_EQ(Screen(), (std::vector<std::string>{"", "Culling C:\\LOGS\\UPLDMSTR.LOG"}));
  EXPECT_EQ(Log("UPLDMSTR.LOG"), NumberedLines(1, 5));
}

TEST_F(CullingTest, LogsNotDueAreNotTouched) {
  CullLogs(Run(true, false, true));
  CullLogs(Run(false, true, false));
  EXPECT_EQ(test::ListDir(Path("LOGS")), (std::vector<std::string>{"SKAV.LOG"}));
}

// In memory, where every call is seen: the kept half of a log is copied in bulk, not line by
// line, so a log a hundred times longer costs the same writes; and the culled log is committed
// with one sync before it takes the log's place and one after.
TEST(CullingInMemory, TheKeptLinesGoInBulkAndAreCommittedOnce) {
  auto cull = [](int lines) {
    test::UseMemoryFs();
    platform::InitHost({"SKAV_DRIVE_C=/", "SKAV_PAUSE=0"}, false);
    test::FreshRun();
    test::MemoryDirectory("/LOGS");
    test::MemoryFile("/LOGS/SKAV.LOG", NumberedLines(1, lines));
    test::ForgetMemoryCalls();
    CullLog("C:\\LOGS\\SKAV.LOG", lines / 2);
    EXPECT_EQ(test::MemoryBytes("/LOGS/SKAV.LOG"), NumberedLines(lines / 2 + 1, lines)) << lines;
    EXPECT_EQ(test::MemoryNames("/LOGS"), std::vector<std::string>{"SKAV.LOG"}) << lines;
    return test::MemoryCalls();
  };
  auto count = [](const std::vector<std::string>& calls, const char* name) {
    return std::count(calls.begin(), calls.end(), name);
  };
  std::vector<std::string> small = cull(200);
  std::vector<std::string> big = cull(20000);
  test::StopUsingMemoryFs();
  platform::InitHost({}, false);
  test::FreshRun();
  EXPECT_EQ(count(small, "sync"), 2);
  EXPECT_EQ(count(big, "sync"), 2);
  EXPECT_EQ(count(big, "write") + count(big, "copyFileRange"),
            count(small, "write") + count(small, "copyFileRange"));
}

}  // namespace
}  // namespace skav
