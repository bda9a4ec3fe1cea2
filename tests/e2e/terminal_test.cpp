// SPDX-License-Identifier: GPL-2.0-or-later
// On a terminal the screen is drawn with ANSI/VT sequences and the terminal is put back at the end;
// without one, standard output gets the screen's text as a log.
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/scenario_lines.h"
#include "support/support.h"

namespace skav {
namespace {

TEST(Terminal, AnsiScreenAndTerminalPutBack) {
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    char* argv[] = {const_cast<char*>(SKAV_BINARY), nullptr};
    char* envp[] = {const_cast<char*>("SKAV_PAUSE=0"), const_cast<char*>("PATH=/usr/bin:/bin"),
                    nullptr};
    execve(SKAV_BINARY, argv, envp);
    _exit(127);
  }
  std::string output;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    output.append(buffer, static_cast<size_t>(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(output.find("\x1b[1;25r"), std::string::npos);        // scroll region rows 1-25
  EXPECT_NE(output.find("\x1b[2J\x1b[H"), std::string::npos);      // cleared
  EXPECT_NE(output.find("\x1b[0;1;33mSKAV  v1.99h beta"), std::string::npos);  // yellow banner
  EXPECT_NE(output.find("═"), std::string::npos);
  EXPECT_NE(output.find("\x1b[r\x1b[0m"), std::string::npos);      // put back at the end
}

const std::string kBanner =
    "SKAV  v1.99h beta                         02-12-94\n"
    "══════════════════════════════════════════════════\n";

// The start of every run on the sample BBS: the banner, the configuration and its checks (whose
// rows are blanked afterwards, leaving nothing), then the run header's screen, whose banner is
// not written again; nor is the date line of the screens after it.
std::string SampleRunStart(const std::string& dateLine) {
  return kBanner +
         "Reading SKAV.CFG in current directory.\n"
         "\n"
         "SATELITE_DIR=C:\\FIDO\\IN\\ ...OK\n"
         "HOLD_DIR=C:\\FIDO\\HOLD\\ ...OK\n"
         "TOSS_DIR=C:\\FIDO\\TOSS\\ ...OK\n"
         "SAFE_DIR=C:\\FIDO\\SAFE\\ ...OK\n"
         "INDEX_DIR=C:\\BBS\\IDX\\ ...OK\n"
         "SKAV.LOG=C:\\BBS\\LOGS\\SKAV.LOG ...OK\n"
         "SMOV.LOG=C:\\BBS\\LOGS\\SMOV.LOG ...OK\n"
         "UPLDMSTR.LOG=C:\\BBS\\LOGS\\UPLDMSTR.LOG ...OK\n"
         "SEM_DIR=C:\\BBS\\SEM\\ ...OK\n"
         "UNK_DIR=C:\\FIDO\\UNK\\ ...OK\n"
         "UPLD_FILE=C:\\BBS\\UPLD\\ ...OK\n"
         "RUNBBS.NOW will be created from 22:00 for 2 hours.\n"
         "RUNBBS.NOW will be created if all mail is received\n"
         "Log culling at 50000 lines\n" +
         dateLine + "\n";
}

// The typical DUP run: the checks pass, the upload list has not changed (its line is erased), no
// directory is searched, the purge clears the screen, one file is a duplicate and one is new.
TEST(PlainOutput, TheTypicalDupRun) {
  test::SampleBbs bbs;
  bbs.SetConfig("SEARCH_IN=", {});
  test::RunFirstSession(bbs);
  bbs.Arrive("FILES.ZIP");
  bbs.Arrive("GAMES.ZIP");
  test::ScenarioRun run = test::RunAt(bbs, "02-12-1994 23:30:00", {"DUP7"});
  const std::string saturday = "Today is Saturday 02-12-1994 the Julian Date is 043";
  EXPECT_EQ(run.result.output,
            SampleRunStart(saturday) +
                "\n"
                "Searching for C:\\BBS\\UPLD\\02-12-94.LST\n"
                "Deleting C:\\BBS\\IDX\\SKAV.IDX entries over 7 days old.\n"
                "\n"
                "Duplicate checking C:\\FIDO\\IN\\*.*\n"
                "Using C:\\BBS\\IDX\\SKAV.IDX\n"
                "\n"
                "FILES.ZIP     - Deleting duplicate file FILES.ZIP\n"
                "GAMES.ZIP     + Moving file to C:\\FIDO\\HOLD\\GAMES.ZIP\n"
                "\n"
                " 1            File(s) New\n"
                " 1            File(s) Duplicated\n"
                " 0            File(s) Changed\n"
                " 0            File(s) Overwrites Stopped !\n"
                "\n"
                "Processing C:\\BBS\\IDX\\SKAV.IDX\n"
                "\n"
                "SKAV down at 23:30...\n"
                "\n");
}

// A MOV run: "Working..." is written again over itself after the listing and then overwritten by
// the lines of the files moved.
TEST(PlainOutput, AMovRun) {
  test::SampleBbs bbs;
  test::RunFirstSession(bbs);
  test::ScenarioRun run = test::RunAt(bbs, "02-13-1994 22:10:00", {"MOV2"});
  const std::string sunday = "Today is Sunday 02-13-1994 the Julian Date is 044";
  EXPECT_EQ(run.result.output,
            SampleRunStart(sunday) +
                "\n"
                "Trying to move 2 file(s) matching filespec 0000FFFF.*\n"
                "From: C:\\FIDO\\HOLD\\  To: C:\\FIDO\\TOSS\\\n"
                "\n"
                "Working...\n"
                "Moving file to C:\\FIDO\\TOSS\\0000FFFF.MO0\n"
                "Moving file to C:\\FIDO\\TOSS\\0000FFFF.TU1\n"
                "\n"
                " 2 of 2 file(s) processed...\n"
                "\n"
                "Culling C:\\BBS\\LOGS\\SMOV.LOG\n"
                "\n"
                "SKAV down at 22:10...\n"
                "\n");
}

}  // namespace
}  // namespace skav
