// SPDX-License-Identifier: GPL-2.0-or-later
#include <sys/stat.h>

#include <cstdio>

#include "config/config.h"
#include "e2e/live_runs.h"

namespace skav {
namespace {

using test::ScreenLines;

// The blank after the 78 dashes is part of the line in the log; without it the comparisons fail.
const std::string kRule = std::string(78, '-') + " ";

// Puts the two banner lines on top and fills up to the 25 rows of the screen. The date in the
// banner is fixed text and not the clock: the run of 01-01-2000 below shows the same one. The
// "Today is" line does follow the clock and is therefore left to the caller.
std::vector<std::string> Dump(std::vector<std::string> rows) {
  rows.insert(rows.begin(), {"SKAV  v1.99h beta                         02-12-94",
                             "══════════════════════════════════════════════════"});
  rows.resize(25);
  return rows;
}

TEST(RunFrame, DupWithTheConfigurationOfTheCurrentDirectory) {
  test::Bbs bbs;
  // DIRCMD holds default switches for the DOS command DIR, here for sorting and pausing; the run
  // must come out as if it were not set. The arguments are given in lower case and logged in upper
  // case, and the 5 of dup5 returns as the age limit in days.
  test::RunResult r = bbs.Run({"dup5", "-k"}, {"DIRCMD=/o/p"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(bbs.LogLines(), (std::vector<std::string>{
                                "SKAV was fired up on Saturday 02-12-1994 at 21:05:09",
                                " ",
                                " Using configuration file SKAV.CFG",
                                " Command line = SKAV DUP5 -K",
                                " ",
                                " Deleting C:\\BBS\\IDX\\SKAV.IDX entries over 5 days old.",
                                " Duplicate checking C:\\BBS\\IN\\*.*",
                                " Using C:\\BBS\\IDX\\SKAV.IDX",
                                " ",
                                " ",
                                "  0            File(s) New",
                                "  0            File(s) Duplicated",
                                "  0            File(s) Changed",
                                "  0            File(s) Overwrites Stopped !",
                                " ",
                                "SKAV down at 21:05:09",
                                kRule,
                            }));
  // The counts have one leading blank on the screen and two in the log, and "Processing" appears
  // on the screen only, so neither list can be derived from the other.
  EXPECT_EQ(ScreenLines(r.screen),
            Dump({"Today is Saturday 02-12-1994 the Julian Date is 043", "",
                  "Deleting C:\\BBS\\IDX\\SKAV.IDX entries over 5 days old.", "",
                  "Duplicate checking C:\\BBS\\IN\\*.*", "Using C:\\BBS\\IDX\\SKAV.IDX", "", "",
                  " 0            File(s) New", " 0            File(s) Duplicated",
                  " 0            File(s) Changed", " 0            File(s) Overwrites Stopped !",
                  "", "Processing C:\\BBS\\IDX\\SKAV.IDX", "", "SKAV down at 21:05...", ""}));
  EXPECT_FALSE(bbs.Exists("BBS/SEM/SKAV.BSY"));
  EXPECT_FALSE(bbs.Exists("BBS/IDX/ASKAVDIR.TMP"));
}

TEST(RunFrame, MovWithTheConfigurationOfTheEnvironment) {
  test::Bbs bbs;
  bbs.clock = "01-01-2000 08:00:00";
  // The run starts in a directory without a SKAV.CFG, so the configuration can only come from the
  // SKAV variable. The log then names it with its full path and not as the bare SKAV.CFG.
  test::MakeDirs(bbs.Host("WORK"));
  bbs.runDir = "WORK";
  // A leftover of an earlier run must be gone at the end even though this pass finds no files.
  bbs.WriteFile("BBS/IDX/ASKAVDIR.TMP", "a listing left behind\r\n");
  // Verb and switch arrive as one argument with stray blanks. The log drops the leading ones but
  // keeps the two in the middle and the one at the end.
  test::RunResult r = bbs.Run({"  mov  -fTIC "}, {"SKAV=C:\\BBS"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(bbs.LogLines(), (std::vector<std::string>{
                                "SKAV was fired up on Saturday 01-01-2000 at 08:00:00",
                                " ",
                                " Using configuration file C:\\BBS\\SKAV.CFG",
                                " Command line = SKAV MOV  -FTIC ",
                                " ",
                                " Trying to move all file(s) matching filespec *.TIC",
                                " From: C:\\BBS\\HOLD\\  To: C:\\BBS\\TOSS\\",
                                " ",
                                " No matching file(s) found...",
                                " ",
                                "SKAV down at 08:00:00",
                                kRule,
                            }));
  EXPECT_EQ(ScreenLines(r.screen),
            Dump({"Today is Saturday 01-01-2000 the Julian Date is 001", "",
                  "Trying to move all file(s) matching filespec *.TIC",
                  "From: C:\\BBS\\HOLD\\  To: C:\\BBS\\TOSS\\", "",
                  "No matching file(s) found...", "", "SKAV down at 08:00...", ""}));
  EXPECT_FALSE(bbs.Exists("BBS/IDX/ASKAVDIR.TMP"));
  EXPECT_FALSE(bbs.Exists("BBS/SEM/SKAV.BSY"));
}

TEST(RunFrame, RunsAppendToTheSystemLog) {
  test::Bbs bbs;
  bbs.Run({"DUP"});
  bbs.clock = "12-31-1999 23:59:59";
  bbs.Run({"MOV7"});
  std::vector<std::string> log = bbs.LogLines();
  // An empty MOV pass writes twelve lines: five of heading, four of the pass and three of closing.
  // The DUP run before it fills indexes 0 to 16, so the second heading starts at 17, its command
  // line is at 20 and the last rule at 28.
  ASSERT_EQ(log.size(), test::kEmptyDupLogLines + 12);  // and a MOV pass that found nothing
  EXPECT_EQ(log[0], "SKAV was fired up on Saturday 02-12-1994 at 21:05:09");
  EXPECT_EQ(log[17], "SKAV was fired up on Friday 12-31-1999 at 23:59:59");
  EXPECT_EQ(log[20], " Command line = SKAV MOV7");
  EXPECT_EQ(log[28], kRule);
}

TEST(RunFrame, FailedShutdownStepIsShownAndTheRestStillRuns) {
  test::Bbs bbs;
  std::vector<std::string> config = test::Bbs::DefaultConfig();
  config.push_back("REC_ALL");
  bbs.WriteConfig(config);
  test::MakeDirs(bbs.Host("BBS/SEM/RUNBBS.NOW"));  // the BBS start step cannot remove it
  test::RunResult r = bbs.Run({"MOV"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(ScreenLines(r.screen),
            Dump({"Today is Saturday 02-12-1994 the Julian Date is 043", "",
                  "Trying to move all file(s) matching filespec 0000FFFF.*",
                  "From: C:\\BBS\\HOLD\\  To: C:\\BBS\\TOSS\\", "", "No matching file(s) found...",
                  "SKAV: Path/File access error (75) opening C:\\BBS\\SEM\\RUNBBS.NOW",
                  "  host path " + bbs.Host("BBS/SEM/RUNBBS.NOW"), "",
                  "SKAV down at 21:05...", ""}));
  std::vector<std::string> log = bbs.LogLines();
  ASSERT_EQ(log.size(), 12u);
  EXPECT_EQ(log[11], kRule);
  EXPECT_FALSE(bbs.Exists("BBS/SEM/SKAV.BSY"));  // the later steps still ran
}

TEST(RunFrame, ConfigurationOfAnyShape) {
  std::string lf;  // the default configuration with LF line ends only
  for (const std::string& line : test::Bbs::DefaultConfig()) lf += line + "\n";
  std::string junk;
  for (int c = 0; c < 256; ++c)
    if (c != '\n' && c != 0x1A) junk += static_cast<char>(c);
  const struct {
    std::string config;
    size_t idle;  // lines that set nothing, each named in the log
  } cases[] = {
      {lf, 0},
      {lf + junk + "\n" + std::string(100000, '=') + "\r\n" + std::string(100000, 'x') + "\n", 3},
      {std::string(100000, 'y') + "\n" + lf + "REC_ALL", 1},  // no line end at the end
      {lf + "LOG_SIZE=" + std::string(100000, '9'), 0},
  };
  for (const auto& [config, idle] : cases) {
    test::Bbs bbs;
    bbs.WriteFile("BBS/SKAV.CFG", config);
    test::RunResult r = bbs.Run({"DUP"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(bbs.LogLines().size(), test::kEmptyDupLogLines + idle);
  }
  test::Bbs comments;
  comments.WriteFile("BBS/SKAV.CFG", "; only\r\n   ;comments\r\n\r\n;HOLD_DIR=C:\\BBS\\HOLD\\");
  test::RunResult r = comments.Run({"DUP"});
  EXPECT_EQ(r.status, 78);  // the checks of the log files fail: empty names
  EXPECT_NE(r.output.find("SKAV.LOG= ... 52 Unknown Error Found"), std::string::npos);
}

TEST(RunFrame, EveryEndHasItsStatus) {
  // Names what is wrong with the BBS before the run. The other cause of a bad end, a directory
  // that does not exist, comes in through the arguments, so those rows have None.
  enum class Setup { None, Busy, NoConfiguration, UnknownDos, IndexIsADirectory };
  // The first five rows show that finding nothing to do, asking for help and -v all end as done.
  // Adding -v does not excuse a missing directory, which is still a configuration error.
  const struct {
    std::vector<std::string> arguments;
    Setup setup;
    int status;
  } cases[] = {
      {{"DUP"}, Setup::None, kExitDone},
      {{"MOV"}, Setup::None, kExitDone},  // "No matching file(s) found..."
      {{"?"}, Setup::None, kExitDone},
      {{"MOV", "?"}, Setup::None, kExitDone},
      {{"DUP", "-v"}, Setup::None, kExitDone},
      {{"DUP"}, Setup::Busy, kExitBusy},
      {{"MOV"}, Setup::NoConfiguration, kExitConfiguration},
      {{"DUP", "-sC:\\BBS\\GONE"}, Setup::None, kExitConfiguration},
      {{"DUP", "-v", "-sC:\\BBS\\GONE"}, Setup::None, kExitConfiguration},
      {{"DUP"}, Setup::UnknownDos, kExitConfiguration},
      {{"DUP"}, Setup::IndexIsADirectory, kExitFailure},
  };
  for (const auto& c : cases) {
    test::Bbs bbs;
    std::vector<std::string> environment;
    if (c.setup == Setup::Busy) bbs.WriteFile("BBS/SEM/SKAV.BSY", "");
    // Built in each round but of use only in the Busy one, where the semaphore file was written
    // just before. It must come after that write and live until the run has ended, or the run
    // would find the semaphore free.
    test::LockHolder holder(bbs.Host("BBS/SEM/SKAV.BSY"));
    // BBS/IN has no SKAV.CFG and the environment has no SKAV variable, so neither way to a
    // configuration is open.
    if (c.setup == Setup::NoConfiguration) bbs.runDir = "BBS/IN";
    if (c.setup == Setup::UnknownDos) environment.push_back("SKAV_DOSVER=MS-DOS Version 6.22");
    if (c.setup == Setup::IndexIsADirectory) test::MakeDirs(bbs.Host("BBS/IDX/SKAV.IDX"));
    test::RunResult r = bbs.Run(c.arguments, environment);
    EXPECT_EQ(r.status, c.status) << c.arguments[0] << " " << static_cast<int>(c.setup);
  }
}

TEST(RunFrame, UnguardedFailureIsLoggedToo) {
  test::Bbs bbs;
  test::MakeDirs(bbs.Host("BBS/IDX/SKAV.IDX"));
  test::RunResult r = bbs.Run({"DUP"});
  EXPECT_EQ(r.status, kExitFailure);
  const std::string failure = "SKAV: Path/File access error (75) opening C:\\BBS\\IDX\\SKAV.IDX";
  const std::string host = bbs.Host("BBS/IDX/SKAV.IDX");
  // The screen has the host path on a line of its own: the line would pass 79 columns.
  EXPECT_TRUE(test::HasLines(ScreenLines(r.output), {failure, "  host path " + host}));
  EXPECT_EQ(bbs.LogLines(), (std::vector<std::string>{
                                "SKAV was fired up on Saturday 02-12-1994 at 21:05:09",
                                " ",
                                " Using configuration file SKAV.CFG",
                                " Command line = SKAV DUP",
                                " ",
                                failure + " (host path " + host + ")",
                            }));
  EXPECT_TRUE(bbs.Exists("BBS/SEM/SKAV.BSY"));  // stale now: the next run resets it
}

// The inbound holds 300 files of one time, so that they are listed in name order. The run's
// standard output is a pipe of one page that the test leaves unread: the run stops in its first
// write that does not fit, some way into the pass, and the signal reaches it there.
TEST(RunFrame, StopSignalDuringThePassEndsItCleanly) {
  // The two arrays go together by index: the number is sent and the name is expected in the log
  // and on the screen.
  const int signals[] = {SIGTERM, SIGINT, SIGHUP};
  const std::string names[] = {"SIGTERM", "SIGINT", "SIGHUP"};
  for (int s = 0; s < 3; ++s) {
    test::Bbs bbs;
    std::vector<std::string> files;
    for (int i = 1; i <= 300; ++i) {
      char name[16];
      // Four digits with leading zeros make name order equal to number order, which the checks on
      // the first k files need. A name takes 9 characters and its end mark, so 16 bytes are
      // enough.
      std::snprintf(name, sizeof name, "F%04d.ZIP", i);
      files.push_back(name);
      bbs.WriteFile("BBS/IN/" + files.back(), "data");
      test::SetTime(bbs.Host("BBS/IN/" + files.back()), "02-10-1994 10:00");
    }
    test::LiveRun run = test::StartRun(bbs, {"DUP"}, false, {}, true);
    // (The checks' SKAV.TMP passes through HOLD before: wait for the first file itself.)
    ASSERT_TRUE(test::WaitUntil([&] { return bbs.Exists("BBS/HOLD/F0001.ZIP"); }));
    // The signal has to go out before the pipe is read. Reading first would free the blocked run,
    // which could then finish all 300 files.
    kill(run.pid, signals[s]);
    // Emptying the pipe lets the stopped write go on, so that the run can see the signal and shut
    // down. Waiting for its end without reading would hang, with each side waiting for the other.
    std::vector<std::string> output = ScreenLines(test::ReadPipeToEnd(run));
    // The shell's convention for an end by signal: 143 for SIGTERM, 130 for SIGINT and 129 for
    // SIGHUP.
    EXPECT_EQ(test::Finish(run), 128 + signals[s]);

    // Every file is either untouched or moved and recorded: the first k in order.
    std::vector<std::string> held = test::ListDir(bbs.Host("BBS/HOLD"));
    size_t k = held.size();
    // With k at 0 or 300 the comparisons below would hold without proving that the pass was cut in
    // the middle.
    ASSERT_GT(k, 0u);
    ASSERT_LT(k, files.size());
    EXPECT_EQ(held, std::vector<std::string>(files.begin(), files.begin() + static_cast<long>(k)));
    EXPECT_EQ(test::ListDir(bbs.Host("BBS/IN")),
              std::vector<std::string>(files.begin() + static_cast<long>(k), files.end()));
    std::vector<std::string> index = bbs.FileLines("BBS/IDX/SKAV.IDX");
    // One index line for each moved file, in the same order: a file moved but not recorded, or
    // recorded but not moved, would make the number differ from k.
    ASSERT_EQ(index.size(), k);
    for (size_t i = 0; i < k; ++i) EXPECT_TRUE(index[i].starts_with(files[i] + " ")) << index[i];

    std::vector<std::string> log = test::DupRunLog(
        {}, std::vector<std::string>(files.begin(), files.begin() + static_cast<long>(k)),
        {" Stopped by " + names[s]});
    EXPECT_EQ(bbs.LogLines(), log) << names[s];
    EXPECT_TRUE(test::HasLines(output, {"Stopped by " + names[s], "", "SKAV down at 21:05..."}))
        << names[s];
    EXPECT_FALSE(bbs.Exists("BBS/SEM/SKAV.BSY"));
    EXPECT_FALSE(bbs.Exists("BBS/IDX/ASKAVDIR.TMP"));
  }
}

// The same for MOV: the files of the hold directory are moved one by one until the signal, and
// the pass still closes its log and shows its count.
TEST(RunFrame, StopSignalDuringTheMovLoopEndsItCleanly) {
  test::Bbs bbs;
  std::vector<std::string> files;
  for (int i = 1; i <= 300; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%04d.ZIP", i);
    files.push_back(name);
    bbs.WriteFile("BBS/HOLD/" + files.back(), "data");
    test::SetTime(bbs.Host("BBS/HOLD/" + files.back()), "02-10-1994 10:00");
  }
  test::LiveRun run = test::StartRun(bbs, {"MOV", "-f*.ZIP"}, false, {}, true);
  ASSERT_TRUE(test::WaitUntil([&] { return bbs.Exists("BBS/TOSS/F0001.ZIP"); }));
  kill(run.pid, SIGTERM);
  // What the run printed is not needed here, but it must be read all the same, or the run would
  // stay blocked and not end.
  test::ReadPipeToEnd(run);
  EXPECT_EQ(test::Finish(run), 128 + SIGTERM);

  std::vector<std::string> tossed = test::ListDir(bbs.Host("BBS/TOSS"));
  size_t k = tossed.size();
  ASSERT_GT(k, 0u);
  ASSERT_LT(k, files.size());
  EXPECT_EQ(tossed, std::vector<std::string>(files.begin(), files.begin() + static_cast<long>(k)));
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/HOLD")),
            std::vector<std::string>(files.begin() + static_cast<long>(k), files.end()));
  std::vector<std::string> movLog = bbs.LogLines("SMOV.LOG");
  ASSERT_EQ(movLog.size(), k);
  for (size_t i = 0; i < k; ++i)
    // The name field to column 12, the size of 4 bytes right-aligned to column 26.
    EXPECT_EQ(movLog[i], "02-12 21:05 Move C:\\BBS\\TOSS\\" + files[i] + std::string(16, ' ') +
                             "4 02-10-94  10:00 ");
  std::vector<std::string> log = bbs.LogLines();
  ASSERT_GE(log.size(), 6u);
  // The count is still written after the stop, with the files moved so far against the full 300
  // found at the start. The line naming the signal comes between the count and the closing lines.
  EXPECT_EQ(std::vector<std::string>(log.end() - 6, log.end()),
            (std::vector<std::string>{" ", " " + std::to_string(k) + " of 300 file(s) processed...",
                                      " Stopped by SIGTERM", " ", "SKAV down at 21:05:09", kRule}));
  EXPECT_FALSE(bbs.Exists("BBS/SEM/SKAV.BSY"));
}

// Another run holds the semaphore and a key may come (SKAV_KEYS names a far pause), so the run
// waits in its twenty pauses of a second before it has taken anything: a signal ends it there.
TEST(RunFrame, StopSignalDuringStartUpEndsItAtOnce) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    test::Bbs bbs;
    bbs.WriteFile("BBS/SEM/SKAV.BSY", "");
    test::LockHolder holder(bbs.Host("BBS/SEM/SKAV.BSY"));
    test::LiveRun run = test::StartRun(bbs, {"DUP"}, true, {"SKAV_KEYS=99"});
    ASSERT_TRUE(test::WaitUntil([&] {
      return test::OutputSoFar(run).find("Hit any Key to look again .") != std::string::npos;
    }));
    kill(run.pid, signal);
    EXPECT_EQ(test::Finish(run), 128 + signal);
    std::vector<std::string> output = ScreenLines(test::OutputSoFar(run));
    ASSERT_FALSE(output.empty());
    EXPECT_TRUE(output.back().starts_with("Hit any Key to look again .")) << output.back();
    EXPECT_LT(output.back().size(), std::string("Hit any Key to look again ").size() + 20);
    EXPECT_TRUE(bbs.LogLines().empty());
    EXPECT_TRUE(test::LockHeld(bbs.Host("BBS/SEM/SKAV.BSY")));  // still the other run's
  }
}

// The shutdown's last pause (a second, after "SKAV down at") is the moment: a signal then lets
// the shutdown finish. A test that comes too late for the pause finds the run ended with 0, and
// tries again.
TEST(RunFrame, StopSignalDuringTheShutdownLetsItFinish) {
  int status = 0;
  // Ends at the first attempt whose signal arrives in time, and after five at the latest. Each
  // attempt has a fresh BBS, so the log length can be checked against that of a single run.
  for (int attempt = 0; attempt < 5 && status != 128 + SIGTERM; ++attempt) {
    test::Bbs bbs;
    test::LiveRun run = test::StartRun(bbs, {"DUP"}, true);
    ASSERT_TRUE(test::WaitUntil([&] {
      return test::OutputSoFar(run).find("SKAV down at 21:05...") != std::string::npos;
    }));
    kill(run.pid, SIGTERM);
    status = test::Finish(run);
    // Both ends are allowed within an attempt, and the checks after it hold for either: the log is
    // complete, with no line about the signal, and semaphore and listing are gone.
    EXPECT_TRUE(status == 0 || status == 128 + SIGTERM) << status;
    std::vector<std::string> log = bbs.LogLines();
    ASSERT_EQ(log.size(), test::kEmptyDupLogLines);  // the footer was written before the signal
    EXPECT_EQ(log.back(), kRule);
    EXPECT_FALSE(bbs.Exists("BBS/SEM/SKAV.BSY"));
    EXPECT_FALSE(bbs.Exists("BBS/IDX/ASKAVDIR.TMP"));
  }
  // Fails if all five attempts came too late, so that the test cannot pass without having met the
  // pause once.
  EXPECT_EQ(status, 128 + SIGTERM);
}

}  // namespace
}  // namespace skav
