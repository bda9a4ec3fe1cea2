// SPDX-License-Identifier: GPL-2.0-or-later
#include <sys/stat.h>

#include "support/bbs.h"

namespace skav {
namespace {

using test::ScreenLines;

// Compares whole screen lines, so text that only contains the wanted line, or has more after it,
// does not count.
bool HasLine(const std::string& output, const std::string& line) {
  for (const std::string& l : ScreenLines(output))
    if (l == line) return true;
  return false;
}

// Shows the order of search: the first -c value wins, then the directory in SKAV, then the current
// directory. The value of SKAV is trimmed, put in capitals and given its backslash, so " c:\bbs "
// reads C:\BBS\SKAV.CFG. A directory without the file, such as C:\BBS\UNK, falls through to the
// current one, and a lower-case variable name is not seen.
TEST(StartUp, ConfigurationLocation) {
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    bool configInWork;              // C:\WORK\SKAV.CFG exists
    std::string reading;            // the screen line
    std::string used;               // the file named in the log header
  } cases[] = {
      {{"DUP"}, {"SKAV= c:\\bbs "}, true, "Reading C:\\BBS\\SKAV.CFG", "C:\\BBS\\SKAV.CFG"},
      {{"DUP"}, {"SKAV=C:\\BBS\\"}, true, "Reading C:\\BBS\\SKAV.CFG", "C:\\BBS\\SKAV.CFG"},
      {{"DUP"}, {"SKAV=C:\\BBS\\UNK"}, true, "Reading SKAV.CFG in current directory.", "SKAV.CFG"},
      {{"DUP"}, {}, true, "Reading SKAV.CFG in current directory.", "SKAV.CFG"},
      {{"DUP"}, {"skav=C:\\BBS"}, true, "Reading SKAV.CFG in current directory.", "SKAV.CFG"},
      {{"DUP", "-cC:\\ALT\\MY.CFG"}, {"SKAV=C:\\BBS"}, true, "Reading C:\\ALT\\MY.CFG",
       "C:\\ALT\\MY.CFG"},
      {{"MOV", "-cc:\\alt\\my.cfg", "-cC:\\BBS\\SKAV.CFG"}, {}, true, "Reading C:\\ALT\\MY.CFG",
       "C:\\ALT\\MY.CFG"},
      // -c with no value: no path at all, not even the one of SKAV
      {{"DUP", "-c", "C:\\ALT\\MY.CFG"}, {"SKAV=C:\\BBS"}, true,
       "Reading SKAV.CFG in current directory.", "SKAV.CFG"},
      {{"DUP"}, {"SKAV=C:\\BBS", "SKAV=C:\\ALT\\"}, false, "Reading C:\\ALT\\SKAV.CFG",
       "C:\\ALT\\SKAV.CFG"},
  };
  for (const auto& c : cases) {
    test::Bbs bbs;
    test::MakeDirs(bbs.Host("WORK"));
    test::MakeDirs(bbs.Host("ALT"));
    // Running outside C:\BBS matters: the configuration there can then be reached only through
    // SKAV or -c, and not by being in the current directory.
    bbs.runDir = "WORK";
    // The last case leaves this file out, so its run can succeed only through the second of its
    // two SKAV entries, C:\ALT\.
    if (c.configInWork) bbs.WriteConfig(bbs.DefaultConfig(), "WORK/SKAV.CFG");
    bbs.WriteConfig(bbs.DefaultConfig(), "ALT/MY.CFG");
    bbs.WriteConfig(bbs.DefaultConfig(), "ALT/SKAV.CFG");
    test::RunResult r = bbs.Run(c.arguments, c.environment);
    EXPECT_EQ(r.status, 0) << c.reading;
    EXPECT_TRUE(HasLine(r.output, c.reading)) << c.reading << "\n" << r.output;
    std::vector<std::string> log = bbs.LogLines();
    // A MOV run with nothing to move adds the four lines of its pass.
    ASSERT_EQ(log.size(), c.arguments[0] == "MOV" ? 12u : test::kEmptyDupLogLines) << c.reading;
    // The size check above must stay fatal, since a shorter log would make this index run past its
    // end.
    EXPECT_EQ(log[2], " Using configuration file " + c.used);
  }
}

// The whole screen is compared: a fixed head, the places searched in that case, then a fixed tail.
// A change to the wording of the program's help has to be made in the tail here too.
TEST(StartUp, FatalConfigurationScreen) {
  const std::vector<std::string> tail = {
      "",
      "",
      "Use:  SET SKAV=drive:\\path[\\]    Example: SET SKAV=C:\\SKAV\\",
      "",
      "        or ",
      "",
      "Install SKAV.CFG in the directory you call SKAV from.",
      "",
      "",
  };
  test::Bbs bbs;
  bbs.runDir = "BBS/IN";
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    // With SKAV set, both places are listed, each with its host path; with -c only the named file
    // is, and a bare name such as nosuch.cfg appears in capitals without a host path.
    std::vector<std::string> located;
  } cases[] = {
      {{"DUP"},
       {},
       {"Could not locate SKAV.CFG in current directory.",
        "  host path " + bbs.Host("BBS/IN/SKAV.CFG")}},
      {{"DUP"},
       {"SKAV=c:\\nowhere"},
       {"Could not locate C:\\NOWHERE\\SKAV.CFG", "  host path " + bbs.Host("NOWHERE/SKAV.CFG"), "",
        "or SKAV.CFG in current directory", "  host path " + bbs.Host("BBS/IN/SKAV.CFG")}},
      // The file that -c names is the one meant: no other is read in its place.
      {{"DUP", "-cC:\\BBS\\NONE.CFG"},
       {"SKAV=C:\\BBS"},
       {"Could not locate C:\\BBS\\NONE.CFG (host path " + bbs.Host("BBS/NONE.CFG") + ")"}},
      {{"MOV", "-cnosuch.cfg"}, {}, {"Could not locate NOSUCH.CFG"}},
  };
  bbs.WriteConfig(bbs.DefaultConfig(), "BBS/IN/SKAV.CFG");  // in the current directory
  for (const auto& c : cases) {
    if (c.arguments.size() == 1) std::remove(bbs.Host("BBS/IN/SKAV.CFG").c_str());
    test::RunResult r = bbs.Run(c.arguments, c.environment);
    EXPECT_EQ(r.status, 78);
    std::vector<std::string> expected = {
        "SKAV  v1.99h beta                         02-12-94",
        "══════════════════════════════════════════════════",
        "",
        "Fatal Error !!!  Unable to continue.....",
        "",
        "",
    };
    expected.insert(expected.end(), c.located.begin(), c.located.end());
    expected.insert(expected.end(), tail.begin(), tail.end());
    std::string text;
    // Each entry gets its own line end, so the two empty strings that close the tail become two
    // blank lines at the end of the screen.
    for (const std::string& line : expected) text += line + "\n";
    EXPECT_EQ(r.output, text);
    EXPECT_FALSE(bbs.Exists("BBS/SEM/SKAV.BSY"));
  }
}

// Version 6.22 is refused by default and with an empty -dos, but runs with -dosM62; the other two
// versions need no switch.
TEST(StartUp, DosVersion) {
  const struct {
    std::string version;
    std::vector<std::string> arguments;
    bool runs;
  } cases[] = {
      {"MS-DOS Version 6.20", {"DUP"}, true},
      {"MS-DOS Version 6.22", {"DUP"}, false},
      {"MS-DOS Version 6.22", {"DUP", "-dosM62"}, true},
      {"MS-DOS Version 6.22", {"DUP", "-dos"}, false},  // no characters after the switch
      {"4DOS 4.02", {"MOV"}, true},
  };
  for (const auto& c : cases) {
    test::Bbs bbs;
    test::RunResult r = bbs.Run(c.arguments, {"SKAV_DOSVER=" + c.version});
    EXPECT_EQ(r.status, c.runs ? 0 : 78) << c.version;
    // Checked before the two outcomes part, because the scratch file must be gone after a refused
    // start as well as after a full run.
    EXPECT_FALSE(bbs.Exists("BBS/SKAV.TMP"));
    if (c.runs) {
      EXPECT_EQ(bbs.LogLines().size(), c.arguments[0] == "MOV" ? 12u : test::kEmptyDupLogLines)
          << c.version;
      // What follows describes the refusal screen, which a run that was let through does not
      // print.
      continue;
    }
    EXPECT_EQ(r.output,
              "SKAV  v1.99h beta                         02-12-94\n"
              "══════════════════════════════════════════════════\n"
              "\n"
              " Unable to get a verified lock on DOS Version\n"
              "\n"
              " Please contact tech support for help .......\n"
              "\n")
        << c.version;
    EXPECT_FALSE(bbs.Exists("BBS/LOGS/SKAV.LOG"));  // the configuration was never read
  }
}

TEST(StartUp, ScratchFileThatCannotBeCreatedIsAFailure) {
  test::Bbs bbs;
  // Root is not bound by mode bits, so the refusal expected below depends on the run respecting
  // them.
  bbs.honourPermissions = true;
  // Without write permission on the directory no new file can be created in it, while the files
  // already there can still be opened.
  chmod(bbs.Host("BBS").c_str(), 0555);
  test::RunResult r = bbs.Run({"DUP"});
  // Put back before the checks, so that a fatal one cannot leave behind a directory whose contents
  // cannot be deleted.
  chmod(bbs.Host("BBS").c_str(), 0755);
  // This failure ends with 1, unlike the 78 of a missing configuration or a refused DOS version.
  EXPECT_EQ(r.status, 1);
  std::vector<std::string> lines = ScreenLines(r.output);
  // The first two lines are the banner and its rule, which leaves the message as the third and
  // last.
  ASSERT_EQ(lines.size(), 3u) << r.output;
  // The line names the directory and what to do (cron starts a job in "/").
  EXPECT_EQ(lines[2], "SKAV: Permission denied (70) creating SKAV.TMP in " + bbs.Host("BBS") +
                          ": run SKAV from a directory this user can write, such as the BBS"
                          " directory (cd there first, as the recipes do)");
}

TEST(StartUp, ConfigurationHeldByAnotherCopy) {
  // An unreadable file that exists stands for one that another copy holds (code 70).
  for (bool fromEnvironment : {false, true}) {
    test::Bbs bbs;
    bbs.honourPermissions = true;
    // Mode 0200 lets the owner write but not read: the file is found, yet opening it for reading
    // fails. That keeps this case apart from a configuration that could not be located.
    chmod(bbs.Host("BBS/SKAV.CFG").c_str(), 0200);
    std::vector<std::string> environment;
    // The first pass finds the file in the current directory. The second starts in BBS/IN, so that
    // only SKAV leads to it, and must give the same screen and status.
    if (fromEnvironment) {
      bbs.runDir = "BBS/IN";
      environment = {"SKAV=C:\\BBS"};
    }
    test::RunResult r = bbs.Run({"DUP"}, environment);
    EXPECT_EQ(r.status, 78);  // no other copy can hold it here: this user may not read it
    EXPECT_EQ(r.output,
              "SKAV  v1.99h beta                         02-12-94\n"
              "══════════════════════════════════════════════════\n"
              "SKAV is running somewhere..\n"
              "..........\n");  // the end of the run ends the open line
    EXPECT_FALSE(bbs.Exists("BBS/SEM/SKAV.BSY"));
  }
}

}  // namespace
}  // namespace skav
