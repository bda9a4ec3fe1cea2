// SPDX-License-Identifier: GPL-2.0-or-later
// --dry-run: the real command's screen, log lines and decisions on standard output, each line
// marked, and not one name, byte, mode or time of the tree changed. Each case runs twice, on
// twin trees: as a dry run, and for real, whose screen and log lines the dry run must show.
#include <dirent.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "e2e/live_runs.h"
#include "e2e/mov_support.h"
#include "e2e/other_disk.h"

namespace skav {
namespace {

using Lines = test::LineList;

// Everything under `dir`, by path (but the output files of the test's runs): kind and mode, size, modification time and the bytes (a
// link's target).
void Collect(const std::string& dir, const std::string& relative,
             std::map<std::string, std::string>& tree) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (struct dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == ".." || name.starts_with(".live-output-")) continue;
    std::string path = dir + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    std::string& seen = tree[relative + name];
    seen = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    if (S_ISREG(st.st_mode)) seen += " " + test::ReadFile(path);
    if (S_ISDIR(st.st_mode)) Collect(path, relative + name + "/", tree);
  }
  closedir(d);
}

std::map<std::string, std::string> TreeOf(const std::string& root) {
  std::map<std::string, std::string> tree;
  Collect(root, "", tree);
  return tree;
}

// A dry run as Bbs::Run would start it, but with its output kept beside the tree, not in the
// run's directory, and a screen dump asked for inside the tree.
test::RunResult DryRun(const test::Bbs& bbs, const Lines& arguments, Lines environment = {}) {
  environment.push_back("SKAV_SCREEN=" + bbs.Host("BBS/SCREEN.TXT"));
  test::LiveRun run = test::StartRun(bbs, arguments, false, environment);
  test::RunResult result;
  result.status = test::Finish(run);
  result.output = test::OutputSoFar(run);
  return result;
}

// `lines` with the root of `from` written as that of `to`.
Lines Rooted(Lines lines, const test::Bbs& from, const test::Bbs& to) {
  for (std::string& line : lines)
    if (size_t at = line.find(from.Host("")); at != std::string::npos)
      line.replace(at, from.Host("").size(), to.Host(""));
  return lines;
}

// The output's lines without their marks: the screen's ("dry run: "), or those of one file
// ("dry run <host path>: "). Every line of a dry run carries one of the marks.
Lines Shown(const std::string& output, const std::string& where = "") {
  Lines shown;
  std::string mark = where.empty() ? "dry run: " : "dry run " + where + ": ";
  for (const std::string& line : test::ScreenLines(output)) {
    EXPECT_TRUE(line.starts_with("dry run ") || line.starts_with("dry run:")) << line;
    if (where.empty() && line == "dry run:") shown.push_back("");
    if (line.starts_with(mark)) shown.push_back(line.substr(mark.size()));
  }
  return shown;
}

// The host path of a file of the tree, as the dry run names it: its directory's real path.
std::string RealHost(const test::Bbs& bbs, const std::string& relative) {
  char* real = realpath(bbs.Host(relative.substr(0, relative.rfind('/'))).c_str(), nullptr);
  std::string path = std::string(real ? real : "") + relative.substr(relative.rfind('/'));
  free(real);
  return path;
}

const std::string kClock = "02-12-1994 14:05:00";

void OneNewFile(test::MovBbs& bbs) { bbs.Put("BBS/IN/NEW.ZIP", "new!", "02-01-1994 08:00"); }

void TwoTicPairs(test::MovBbs& bbs) {
  bbs.Hold("NODEDIFF.TIC", "Area NODELIST\r\nFile NODELIST.A45\r\nDesc Weekly nodelist\r\n",
           "02-01-1994 08:00");
  bbs.Hold("NODELIST.A45", "the nodelist", "02-01-1994 07:00");
  bbs.Hold("UTILS.TIC",
           "Area Utils\r\nFile archiver.zip\r\nDesc A fast archiver for DOS, with "
           "self-extracting archives, long names and a choice of seven compression methods\r\n"
           "Origin 1:2/3\r\n",
           "02-03-1994 09:00");
  bbs.Hold("ARCHIVER.ZIP", "the archiver", "02-02-1994 09:00");
}

TEST(DryRun, ShowsTheRealRunAndChangesNothing) {
  const std::string toss = "C:\\BBS\\TOSS\\";
  const std::string move = "02-12 14:05 Move " + toss;
  Lines message = test::ScreenLines(
      test::ReadFile(std::string(SKAV_SOURCE_DIR) + "/tests/e2e/mov_two_entries.msg"));
  const struct {
    const char* name;
    std::function<void(test::MovBbs&)> setUp;
    Lines arguments;
    int status;
    Lines log;                                 // what SKAV.LOG would get
    std::map<std::string, Lines> otherFiles;   // the lines shown for further files
    bool tossOnDriveD = false;                 // TOSS_DIR=D:\TOSS\ on another file system
  } cases[] = {
      {"DUP moves a new file",
       OneNewFile,
       {"DUP"},
       0,
       test::RunLog("DUP",
                    {" Deleting C:\\BBS\\IDX\\SKAV.IDX entries over 5 days old.",
                     " Duplicate checking C:\\BBS\\IN\\*.*", " Using C:\\BBS\\IDX\\SKAV.IDX", " ",
                     "  + Moving file to C:\\BBS\\HOLD\\NEW.ZIP", " ",
                     "  1            File(s) New", "  0            File(s) Duplicated",
                     "  0            File(s) Changed",
                     "  0            File(s) Overwrites Stopped !"}),
       {{"BBS/IDX/SKAV.IDX",
         {test::Listing("NEW.ZIP", "4", "02-01-94", "08:00") +
          "  New  Saturday   02-12-94  14:05:00"}}}},
      {"MOV moves a file on",
       [](test::MovBbs& bbs) { bbs.Hold("0000FFFF.MO0", "mail", "02-10-1994 10:00"); },
       {"MOV"},
       0,
       test::RunLog("MOV", {" Trying to move all file(s) matching filespec 0000FFFF.*",
                            " " + test::kHoldToToss, " ",
                            " 02-12-94 14:05 Op=Move 0000FFFF.MO0 to " + toss, " ",
                            " 1 of 1 file(s) processed..."}),
       {{"BBS/LOGS/SMOV.LOG", {move + test::Listing("0000FFFF.MO0", "4", "02-10-94", "10:00")}}}},
      {"MOV copies a file to another drive: the copy's bytes are read from its source",
       [](test::MovBbs& bbs) {
         bbs.Hold("0000FFFF.MO0", std::string(100000, 'm'), "02-10-1994 10:00");
         bbs.Configure({"TOSS_DIR=D:\\TOSS\\"});
       },
       {"MOV"},
       0,
       test::RunLog("MOV", {" Trying to move all file(s) matching filespec 0000FFFF.*",
                            " From: C:\\BBS\\HOLD\\  To: D:\\TOSS\\", " ",
                            " 02-12-94 14:05 Op=Copy 0000FFFF.MO0 to D:\\TOSS\\", " ",
                            " 1 of 1 file(s) processed..."}),
       {{"BBS/LOGS/SMOV.LOG",
         {"02-12 14:05 Copy D:\\TOSS\\" +
          test::Listing("0000FFFF.MO0", "100,000", "02-10-94", "10:00")}}},
       true},
      {"MOV -fTIC -p moves pairs and writes the posting message",
       TwoTicPairs,
       {"MOV", "-FTIC", "-P"},
       0,
       test::RunLog("MOV -FTIC -P",
                    {" Trying to move all file(s) matching filespec *.TIC",
                     " " + test::kHoldToToss, " ",
                     " 02-12-94 14:05 Op=Move NODEDIFF.TIC to " + toss,
                     " 02-12-94 14:05 Op=Move NODELIST.A45 to " + toss,
                     " 02-12-94 14:05 Op=Move UTILS.TIC to " + toss,
                     " 02-12-94 14:05 Op=Move ARCHIVER.ZIP to " + toss, " ",
                     " 4 of 4 TIC file(s) processed..."}),
       {{"BBS/IDX/STIC.MSG", message},
        {"BBS/LOGS/SMOV.LOG",
         {move + test::Listing("NODEDIFF.TIC", "56", "02-01-94", "08:00"),
          move + "NODELIST.A45   Match File for NODEDIFF.TIC",
          move + test::Listing("UTILS.TIC", "160", "02-03-94", "09:00"),
          move + "ARCHIVER.ZIP   Match File for UTILS.TIC"}}}},
      {"a failed check ends the run before any file is touched",
       [](test::MovBbs& bbs) {
         OneNewFile(bbs);
         rmdir(bbs.Host("BBS/HOLD").c_str());
       },
       {"DUP"},
       78,
       {"SKAV was fired up on Saturday 02-12-1994 at 14:05:00", " ",
        " Using configuration file SKAV.CFG", " Command line = SKAV DUP", " ",
        " SATELITE_DIR=C:\\BBS\\IN\\ ...OK", " HOLD_DIR=C:\\BBS\\HOLD\\ ...Path not found",
        " TOSS_DIR=C:\\BBS\\TOSS\\ ...OK", " SAFE_DIR=C:\\BBS\\SAFE\\ ...OK",
        " INDEX_DIR=C:\\BBS\\IDX\\ ...OK", " SKAV.LOG=C:\\BBS\\LOGS\\SKAV.LOG ...OK",
        " SMOV.LOG=C:\\BBS\\LOGS\\SMOV.LOG ...OK",
        " UPLDMSTR.LOG=C:\\BBS\\LOGS\\UPLDMSTR.LOG ...OK", " SEM_DIR=C:\\BBS\\SEM\\ ...OK",
        " UNK_DIR=C:\\BBS\\UNK\\ ...OK", " UPLD_FILE= ...OK",
        " 1 check(s) failed: the run ends before any file is touched.", " ",
        "SKAV down at 14:05:00", std::string(78, '-') + " "},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::MovBbs dry, real;
    test::OtherDisk dryD, realD;
    Lines dryEnvironment, realEnvironment;
    if (c.tossOnDriveD) {
      if (!dryD.ApartFrom(dry.Host(""))) continue;  // no /dev/shm on a file system of its own
      test::MakeDirs(dryD.root + "/TOSS");
      test::MakeDirs(realD.root + "/TOSS");
      dryEnvironment.push_back("SKAV_DRIVE_D=" + dryD.root);
      realEnvironment.push_back("SKAV_DRIVE_D=" + realD.root);
    }
    c.setUp(dry);
    c.setUp(real);
    std::map<std::string, std::string> before = TreeOf(dry.Host(""));
    std::map<std::string, std::string> beforeD = TreeOf(dryD.root);
    Lines arguments = c.arguments;
    arguments.insert(arguments.begin() + 1, "--dry-run");  // a host option stands anywhere
    test::RunResult r = DryRun(dry, arguments, dryEnvironment);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(TreeOf(dry.Host("")), before);  // not even the screen dump of SKAV_SCREEN
    EXPECT_EQ(TreeOf(dryD.root), beforeD);

    Lines log = c.log;
    // The check line names the host path; the fixture's root is only known here.
    for (std::string& line : log)
      if (line.ends_with("...Path not found")) line += " (host path " + dry.Host("BBS/HOLD") + ")";
    EXPECT_EQ(Shown(r.output, RealHost(dry, "BBS/LOGS/SKAV.LOG")), log);
    for (const auto& [file, lines] : c.otherFiles)
      EXPECT_EQ(Shown(r.output, RealHost(dry, file)), lines) << file;

    // The real run's screen and log, with their host paths, are the dry run's.
    test::RunResult done = real.Run(c.arguments, realEnvironment);
    EXPECT_EQ(done.status, c.status);
    EXPECT_EQ(Shown(r.output), Rooted(test::ScreenLines(done.output), real, dry));
    EXPECT_EQ(Rooted(real.LogLines(), real, dry), log);
    if (c.status == 0) {
      EXPECT_NE(TreeOf(real.Host("")), before);
    }
    if (c.tossOnDriveD) {
      EXPECT_EQ(test::ListDir(realD.root + "/TOSS"), Lines{"0000FFFF.MO0"});
    }
  }
}

// A live run holds the semaphore: the dry run ends as busy, as the real run would, and neither
// takes nor drops the other run's lock.
TEST(DryRun, RespectsALiveRunsSemaphore) {
  test::MovBbs bbs;
  OneNewFile(bbs);
  bbs.WriteFile("BBS/SEM/SKAV.BSY", "");
  test::LockHolder live(bbs.Host("BBS/SEM/SKAV.BSY"));
  ASSERT_GE(live.fd, 0);
  std::map<std::string, std::string> before = TreeOf(bbs.Host(""));
  test::RunResult r = DryRun(bbs, {"--dry-run", "DUP"});
  EXPECT_EQ(r.status, 75);
  Lines screen = Shown(r.output);
  ASSERT_GE(screen.size(), 3u);
  EXPECT_EQ(Lines(screen.end() - 3, screen.end()),
            (Lines{"C:\\BBS\\SEM\\SKAV.BSY detected...", "",
                   "Another run holds it: this run ends."}));
  EXPECT_EQ(TreeOf(bbs.Host("")), before);
  EXPECT_TRUE(test::LockHeld(bbs.Host("BBS/SEM/SKAV.BSY")));
}

// A semaphore that no run holds is reset in the dry run only: the file stays on disk, unlocked,
// for the next real run to reset.
TEST(DryRun, ResetsAStaleSemaphoreInMemoryOnly) {
  test::MovBbs bbs;
  bbs.WriteFile("BBS/SEM/SKAV.BSY", "");
  std::map<std::string, std::string> before = TreeOf(bbs.Host(""));
  test::RunResult r = DryRun(bbs, {"DUP", "--dry-run"});
  EXPECT_EQ(r.status, 0);
  Lines screen = Shown(r.output);
  EXPECT_NE(std::find(screen.begin(), screen.end(),
                      "Stale C:\\BBS\\SEM\\SKAV.BSY reset: no run holds it."),
            screen.end());
  EXPECT_EQ(TreeOf(bbs.Host("")), before);
  EXPECT_FALSE(test::LockHeld(bbs.Host("BBS/SEM/SKAV.BSY")));
}

// On a terminal the dry run writes its marked lines as without one: no screen is drawn, so that
// the files' lines stay in order among the screen's.
TEST(DryRun, OnATerminalWritesTheMarkedLinesAlone) {
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    char* argv[] = {const_cast<char*>(SKAV_BINARY), const_cast<char*>("--dry-run"), nullptr};
    char* envp[] = {const_cast<char*>("SKAV_PAUSE=0"), const_cast<char*>("PATH=/usr/bin:/bin"),
                    nullptr};
    execve(SKAV_BINARY, argv, envp);
    _exit(127);
  }
  std::string output;
  char buffer[4096];
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
    output.append(buffer, static_cast<size_t>(n));
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);  // the general help
  EXPECT_EQ(output.find('\x1b'), std::string::npos) << output;
  EXPECT_TRUE(output.starts_with("dry run: SKAV  v1.99h beta                         02-12-94\r\n"))
      << output;
  for (size_t at = 0; at < output.size();) {
    EXPECT_TRUE(output.compare(at, 7, "dry run") == 0) << output.substr(at, 40);
    size_t end = output.find("\r\n", at);
    at = end == std::string::npos ? output.size() : end + 2;
  }
}

}  // namespace
}  // namespace skav
