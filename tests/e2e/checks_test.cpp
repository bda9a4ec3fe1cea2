// SPDX-License-Identifier: GPL-2.0-or-later
#include <sys/stat.h>
#include <unistd.h>

#include "support/bbs.h"

namespace skav {
namespace {

using test::ScreenLines;

// The plain text of the run from its third line (after the banner) up to `count` lines.
std::vector<std::string> LinesAfterBanner(const std::string& output, size_t count) {
  std::vector<std::string> lines = ScreenLines(output);
  // Erasing two lines from a shorter list would run past its end, so output without a full banner
  // gives an empty list and the caller's comparison fails.
  if (lines.size() < 2) return {};
  lines.erase(lines.begin(), lines.begin() + 2);
  if (lines.size() > count) lines.resize(count);
  return lines;
}

// The tests address these entries by position: 0 and 1 are the heading, 3 is HOLD_DIR, 4 is
// TOSS_DIR, and the slot for an alternate index is 7, right after INDEX_DIR. A line added or moved
// here shifts those positions in the tests too.
const std::vector<std::string> kAllOk = {
    "Reading SKAV.CFG in current directory.",
    "",
    "SATELITE_DIR=C:\\BBS\\IN\\ ...OK",
    "HOLD_DIR=C:\\BBS\\HOLD\\ ...OK",
    "TOSS_DIR=C:\\BBS\\TOSS\\ ...OK",
    "SAFE_DIR=C:\\BBS\\SAFE\\ ...OK",
    "INDEX_DIR=C:\\BBS\\IDX\\ ...OK",
    "SKAV.LOG=C:\\BBS\\LOGS\\SKAV.LOG ...OK",
    "SMOV.LOG=C:\\BBS\\LOGS\\SMOV.LOG ...OK",
    "UPLDMSTR.LOG=C:\\BBS\\LOGS\\UPLDMSTR.LOG ...OK",
    "SEM_DIR=C:\\BBS\\SEM\\ ...OK",
    "UNK_DIR=C:\\BBS\\UNK\\ ...OK",
    "UPLD_FILE= ...OK",
};

TEST(Checks, AllPassThenTheLinesAreBlankedAndTheRunGoesOn) {
  test::Bbs bbs;
  std::vector<std::string> config = bbs.DefaultConfig();
  config.insert(config.end(), {"START_BBS=22:00", "BBS_RUN=2", "REC_ALL", "LOG_SIZE=500"});
  bbs.WriteConfig(config);
  test::RunResult r = bbs.Run({"DUP"});
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> expected = kAllOk;
  expected.insert(expected.end(), {"RUNBBS.NOW will be created from 22:00 for 2 hours.",
                                   "RUNBBS.NOW will be created if all mail is received",
                                   "Log culling at 500 lines"});
  // The blanked rows leave nothing in the plain text: the run header follows, its banner once.
  expected.push_back("Today is Saturday 02-12-1994 the Julian Date is 043");
  EXPECT_EQ(LinesAfterBanner(r.output, expected.size()), expected);
  EXPECT_EQ(bbs.LogLines().size(), test::kEmptyDupLogLines);
  EXPECT_EQ(bbs.LogLines("SMOV.LOG").size(), 0u);  // created, empty, by its check
  EXPECT_TRUE(bbs.Exists("BBS/LOGS/UPLDMSTR.LOG"));
  for (const char* dir : {"BBS", "BBS/IN", "BBS/HOLD", "BBS/TOSS", "BBS/SAFE", "BBS/IDX",
                          "BBS/SEM", "BBS/UNK"})
    EXPECT_FALSE(bbs.Exists(std::string(dir) + "/SKAV.TMP")) << dir;
}

TEST(Checks, FailedChecksEndTheRunBeforeTheSemaphore) {
  const struct {
    std::vector<std::string> removed;  // configuration lines left out
    std::vector<std::string> arguments;
    std::vector<std::string> lines;    // the check lines that differ from "all OK"
  } cases[] = {
      {{}, {"DUP", "-sC:\\BBS\\GONE"}, {"SAFE_DIR=C:\\BBS\\GONE\\ ...Path not found"}},
      {{"LOG_DIR=C:\\BBS\\LOGS\\"},
       {"DUP"},
       {"SKAV.LOG= ... 52 Unknown Error Found", "SMOV.LOG= ... 52 Unknown Error Found",
        "UPLDMSTR.LOG= ... 52 Unknown Error Found"}},
      {{"INDEX_DIR=C:\\BBS\\IDX\\"},
       {"MOV"},
       {"INDEX_DIR= ...OK", "Alternate Index to:  ... 52 Unknown Error Found"}},
      {{}, {"DUP", "-xC:\\BBS\\NOIDX\\SKAV.IDX"},
       {"Alternate Index to: C:\\BBS\\NOIDX\\SKAV.IDX ...Path not found"}},
  };
  for (const auto& c : cases) {
    test::Bbs bbs;
    std::vector<std::string> config;
    for (const std::string& line : bbs.DefaultConfig())
      if (std::find(c.removed.begin(), c.removed.end(), line) == c.removed.end())
        config.push_back(line);
    bbs.WriteConfig(config);
    test::RunResult r = bbs.Run(c.arguments);
    EXPECT_EQ(r.status, 78);
    std::vector<std::string> lines = ScreenLines(r.output);
    for (const std::string& line : c.lines)
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << r.output;
    EXPECT_EQ(lines.back(), "UPLD_FILE= ...OK");  // nothing after the checks but the beeps
    EXPECT_FALSE(bbs.Exists("BBS/SEM/SKAV.BSY"));
    // The log says why, when it can be opened; no work was logged.
    std::vector<std::string> log = bbs.LogLines();
    if (!log.empty()) {
      EXPECT_NE(log[log.size() - 4].find(" check(s) failed: the run ends before any file is"),
                std::string::npos);
    }
    EXPECT_EQ(log.empty(), c.removed == std::vector<std::string>{"LOG_DIR=C:\\BBS\\LOGS\\"});
  }
}

TEST(Checks, HoldDirectoryMissing) {
  test::Bbs bbs;
  rmdir(bbs.Host("BBS/HOLD").c_str());
  test::RunResult r = bbs.Run({"DUP"});
  EXPECT_EQ(r.status, 78);
  std::vector<std::string> expected = kAllOk;
  expected[3] = "HOLD_DIR=C:\\BBS\\HOLD\\ ...Path not found";
  expected.insert(expected.begin() + 4, "  host path " + bbs.Host("BBS/HOLD"));
  EXPECT_EQ(LinesAfterBanner(r.output, 100), expected);
}

TEST(Checks, IndexFileOfTheSwitch) {
  test::Bbs bbs;
  // -x naming the default index file: no check of its own
  test::RunResult same = bbs.Run({"DUP", "-xC:\\BBS\\IDX\\SKAV.IDX"});
  EXPECT_EQ(LinesAfterBanner(same.output, kAllOk.size()), kAllOk);
  test::RunResult other = bbs.Run({"DUP", "-xc:\\bbs\\idx\\other.idx"});
  std::vector<std::string> expected = kAllOk;
  // Position 7 puts the extra check between INDEX_DIR and SKAV.LOG. The path was given in lower
  // case and is shown in upper case.
  expected.insert(expected.begin() + 7, "Alternate Index to: C:\\BBS\\IDX\\OTHER.IDX ...OK");
  EXPECT_EQ(LinesAfterBanner(other.output, expected.size()), expected);
  EXPECT_TRUE(bbs.Exists("BBS/IDX/OTHER.IDX"));  // created, empty, and kept
}

TEST(Checks, AbsentDirectoriesAreTheCurrentDirectory) {
  test::Bbs bbs;
  // A line of no key, and a host path written with "/" (from the root of drive C).
  bbs.WriteConfig({"INDEX_DIR=C:\\BBS\\IDX\\", "LOG_DIR=C:\\BBS\\LOGS\\", "",
                   "  Inbound = C:\\BBS\\IN  ", "TOSS_DIR=/bbs/toss"});
  test::RunResult r = bbs.Run({"MOV", "-v"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(LinesAfterBanner(r.output, 100),
            (std::vector<std::string>{
                "Reading SKAV.CFG in current directory.",
                "",
                "Configuration Verification Requested.",
                "",
                "SATELITE_DIR= ...OK",
                "HOLD_DIR=/BBS/TOSS/ ...OK",  // TOSS_DIR's, as no HOLD_DIR= line is there
                "TOSS_DIR=/BBS/TOSS/ ...OK",
                "SAFE_DIR= ...OK",
                "INDEX_DIR=C:\\BBS\\IDX\\ ...OK",
                "SKAV.LOG=C:\\BBS\\LOGS\\SKAV.LOG ...OK",
                "SMOV.LOG=C:\\BBS\\LOGS\\SMOV.LOG ...OK",
                "UPLDMSTR.LOG=C:\\BBS\\LOGS\\UPLDMSTR.LOG ...OK",
                "SEM_DIR= ...OK",
                "UNK_DIR= ...OK",
                "UPLD_FILE= ...OK",
                "Line 4 sets nothing: Inbound = C:\\BBS\\IN",
                "SATELITE_IN is not set: DUP checks the current directory.",
                "",
                "Verification Complete.",
            }));
  EXPECT_FALSE(bbs.Exists("SKAV.TMP"));
  // Without -v the line that sets nothing is named after the header; the run takes the path as
  // written.
  r = bbs.Run({"MOV"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("\nLine 4 sets nothing: Inbound = C:\\BBS\\IN\n"), std::string::npos);
  EXPECT_EQ(bbs.LogLines()[5], " Line 4 sets nothing: Inbound = C:\\BBS\\IN");
  EXPECT_EQ(bbs.LogLines()[7], " From: /BBS/TOSS/  To: /BBS/TOSS/");
}

TEST(Checks, VerificationMode) {
  test::Bbs bbs;
  test::RunResult r = bbs.Run({"DUP", "-v"});
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> expected = {"Reading SKAV.CFG in current directory.", "",
                                       "Configuration Verification Requested.", ""};
  // The first two entries are skipped because the four lines above already contain the "Reading"
  // line and its blank, followed by the verification heading.
  expected.insert(expected.end(), kAllOk.begin() + 2, kAllOk.end());
  expected.insert(expected.end(), {"", "Verification Complete."});
  EXPECT_EQ(LinesAfterBanner(r.output, 100), expected);
  std::vector<std::string> dump = ScreenLines(r.screen);
  EXPECT_EQ(dump[2], "Reading SKAV.CFG in current directory.");
  // Row 18 follows from the layout: banner in rows 0 and 1, heading in 2 to 5, eleven checks in 6
  // to 16, a blank in 17.
  EXPECT_EQ(dump[18], "Verification Complete.");  // not blanked
  EXPECT_FALSE(bbs.Exists("BBS/SEM/SKAV.BSY"));
  EXPECT_TRUE(bbs.Exists("BBS/LOGS/SKAV.LOG"));
  EXPECT_EQ(bbs.LogLines().size(), 0u);  // nothing logged

  // A failed check ends verification after the beeps, without its last line.
  rmdir(bbs.Host("BBS/UNK").c_str());
  r = bbs.Run({"DUP", "-v"});
  EXPECT_EQ(r.status, 78);
  EXPECT_EQ(ScreenLines(r.output).back(), "UPLD_FILE= ...OK");
}

// Directories that users other than the run's can write are named after the checks, and the run
// still passes: the group's or anyone's write bit, sticky or not, or another owner. Others of
// the checked directories are not named.
TEST(Checks, VerificationNamesDirectoriesOthersCanWrite) {
  test::Bbs bbs;
  chmod(bbs.Host("BBS/IDX").c_str(), 01777);
  chmod(bbs.Host("BBS/HOLD").c_str(), 0775);
  chmod(bbs.Host("BBS/UNK").c_str(), 0777);
  if (geteuid() == 0) chown(bbs.Host("BBS/SAFE").c_str(), 64000, 64000);
  test::RunResult r = bbs.Run({"DUP", "-v"});
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> expected = {"Reading SKAV.CFG in current directory.", "",
                                       "Configuration Verification Requested.", ""};
  expected.insert(expected.end(), kAllOk.begin() + 2, kAllOk.end());
  expected.insert(expected.end(), {"INDEX_DIR=C:\\BBS\\IDX\\ ...other users can write it",
                                   "HOLD_DIR=C:\\BBS\\HOLD\\ ...other users can write it"});
  if (geteuid() == 0) expected.push_back("SAFE_DIR=C:\\BBS\\SAFE\\ ...other users can write it");
  expected.insert(expected.end(), {"", "Verification Complete."});
  EXPECT_EQ(LinesAfterBanner(r.output, 100), expected);
}

// A pass takes every file of its directory: the root of a drive (an empty SATELITE_IN= is "\\")
// or the host's "/" is refused as DUP's inbound and MOV's hold directory, before anything is
// touched. Without a drive mapped "\\" is the host's "/"; with one, the root of the current drive.
TEST(Checks, ARootIsNeverTheDirectoryAPassEmpties) {
  const std::string refused = " ...Refused: a drive's root is never an inbound directory";
  const std::string inbound = "SATELITE_DIR=\\" + refused;
  const struct {
    bool driveMapped;
    std::string key;
    std::vector<std::string> arguments;
    std::string line;  // the failed check's line
  } cases[] = {
      {false, "SATELITE_IN=", {"DUP", "-v"}, inbound},
      {false, "SATELITE_IN=", {"DUP7", "-k"}, inbound},
      {false, "SATELITE_IN=/", {"DUP"}, "SATELITE_DIR=/" + refused},
      {true, "SATELITE_IN=", {"DUP", "-v"}, inbound},
      {true, "SATELITE_IN=C:\\", {"DUP"}, "SATELITE_DIR=C:\\" + refused},
      {true, "HOLD_DIR=C:\\", {"MOV", "-v"},
       "HOLD_DIR=C:\\ ...Refused: a drive's root is never a hold directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key + (c.driveMapped ? " with drive C" : " without a drive"));
    test::Bbs bbs;
    bbs.WriteFile("BBS/IN/NEW.ZIP", "new");
    std::vector<std::string> config;
    for (std::string line : bbs.DefaultConfig()) {
      // Without a drive the directories are host paths, from the host's "/".
      if (!c.driveMapped && line.find("=C:\\") != std::string::npos)
        line = line.substr(0, line.find('=') + 1) + bbs.Host(line.substr(line.find('=') + 4));
      for (char& ch : line)
        if (!c.driveMapped && ch == '\\') ch = '/';
      if (line.starts_with(c.key.substr(0, c.key.find('=') + 1))) line = c.key;
      config.push_back(line);
    }
    bbs.WriteConfig(config);
    test::RunResult r =
        c.driveMapped ? bbs.Run(c.arguments)
                      : test::RunSkav(c.arguments, {"SKAV_PAUSE=0", "SKAV_CLOCK=" + bbs.clock},
                                      bbs.Host(bbs.runDir));
    EXPECT_EQ(r.status, 78) << r.output;
    std::vector<std::string> lines = ScreenLines(r.output);
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << r.output;
    EXPECT_EQ(lines.back(), "UPLD_FILE= ...OK");
    EXPECT_FALSE(bbs.Exists("BBS/SEM/SKAV.BSY"));
    EXPECT_EQ(test::ListDir(bbs.Host("BBS/HOLD")), std::vector<std::string>{});
    EXPECT_TRUE(bbs.Exists("BBS/IN/NEW.ZIP"));
  }
}

// MOV never takes files from SATELITE_IN, and DUP none from HOLD_DIR: there a root stays a
// directory like any other (a MOV set-up without SATELITE_IN= started from "/" by a service).
TEST(Checks, ARootElsewhereIsNoFailure) {
  test::Bbs bbs;
  std::vector<std::string> config = bbs.DefaultConfig();
  config[1] = "SATELITE_IN=C:\\";
  bbs.WriteConfig(config);
  test::RunResult r = bbs.Run({"MOV", "-v"});
  EXPECT_EQ(r.status, 0) << r.output;
  std::vector<std::string> lines = ScreenLines(r.output);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "SATELITE_DIR=C:\\ ...OK"), lines.end())
      << r.output;
}

TEST(Checks, WriteProtectedDirectory) {
  test::Bbs bbs;
  bbs.honourPermissions = true;
  chmod(bbs.Host("BBS/TOSS").c_str(), 0555);
  test::RunResult r = bbs.Run({"MOV"});
  EXPECT_EQ(r.status, 78);
  std::vector<std::string> expected = kAllOk;
  expected[4] = "TOSS_DIR=C:\\BBS\\TOSS\\ ...Access denied";
  expected.insert(expected.begin() + 5, "  host path " + bbs.Host("BBS/TOSS"));
  EXPECT_EQ(LinesAfterBanner(r.output, 100), expected);
}

}  // namespace
}  // namespace skav

namespace skav {
namespace {

TEST(ConfigurationLines, MisspeltKeysRefusedForeignLinesNamedCommentsSilent) {
  const struct {
    std::string removed;  // the key whose line the configuration lacks ("" for none)
    std::string line;     // added as the last line
    std::string misspelt; // the key it is refused for; "" when it is only named, "-" silent
  } cases[] = {
      {"SATELITE_IN=", "SATELLITE_IN=C:\\BBS\\IN\\", "SATELITE_IN="},
      {"HOLD_DIR=", "HoldDir = C:\\BBS\\HOLD", "HOLD_DIR="},
      {"", "LOG_SZIE=500", "LOG_SIZE="},
      {"", "Settle_Tiem=5", "SETTLE_TIME="},
      {"", "RECALL", "REC_ALL"},
      {"", "SERACH_IN=C:\\BBS\\UNK\\", "SEARCH_IN="},
      {"", "SATELLITE_IN=C:\\X\\", ""},  // SATELITE_IN= is set: a foreign line
      {"", "FOO=BAR", ""},
      {"", "DOSS=M30", ""},     // DOS= sets nothing anyway
      {"", "Path = C:\\DOS", ""},
      {"", "HOLD-DIR=C:\\X", ""},  // no key looks like that
      {"", "  ; SATELLITE_IN=C:\\X", "-"},
      {"", "   ", "-"},
  };
  for (const auto& c : cases) {
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"DUP"}, {"MOV"}, {"DUP", "-v"}}) {
      test::Bbs bbs;
      std::vector<std::string> config;
      for (const std::string& line : bbs.DefaultConfig())
        if (c.removed.empty() || !line.starts_with(c.removed)) config.push_back(line);
      config.push_back(c.line);
      bbs.WriteConfig(config);
      std::string number = std::to_string(config.size());
      std::string trimmed = c.line.substr(0, c.line.find_last_not_of(' ') + 1);
      trimmed = trimmed.substr(std::min(trimmed.find_first_not_of(' '), trimmed.size()));
      std::string shown = c.misspelt.empty()
                              ? "Line " + number + " sets nothing: " + trimmed
                              : "Line " + number + " misspells " + c.misspelt + " (not set): " +
                                    trimmed;
      bool verify = arguments.size() == 2;
      test::RunResult r = bbs.Run(arguments);
      std::vector<std::string> screen = ScreenLines(r.output);
      std::vector<std::string> log = bbs.LogLines();
      std::string what = c.line + " " + arguments[0] + (verify ? " -v" : "");
      if (c.misspelt == "-") {
        EXPECT_EQ(r.status, 0) << what;
        EXPECT_EQ(r.output.find("Line " + number), std::string::npos) << what;
        continue;
      }
      EXPECT_EQ(r.status, c.misspelt.empty() ? 0 : 78) << what;
      EXPECT_EQ(test::CountOf(screen, shown), 1) << what << r.output;
      EXPECT_EQ(test::CountOf(log, " " + shown), verify ? 0 : 1) << what;
      if (!c.misspelt.empty()) {
        EXPECT_EQ(r.output.find("Duplicate checking"), std::string::npos) << what;
        EXPECT_EQ(r.output.find("Trying to move"), std::string::npos) << what;
      }
    }
  }
}

}  // namespace
}  // namespace skav

namespace skav {
namespace {

TEST(Checks, AFailedCheckIsLoggedWithTheRunsHeaderAndFooter) {
  test::Bbs bbs;
  rmdir(bbs.Host("BBS/HOLD").c_str());
  std::vector<std::string> config = bbs.DefaultConfig();
  config.push_back("LOG_SZIE=500");
  bbs.WriteConfig(config);
  test::RunResult r = bbs.Run({"dup7", "-q"});
  EXPECT_EQ(r.status, 78);
  EXPECT_EQ(bbs.LogLines(),
            (std::vector<std::string>{
                "SKAV was fired up on Saturday 02-12-1994 at 21:05:09",
                " ",
                " Using configuration file SKAV.CFG",
                " Command line = SKAV DUP7 -Q",
                " ",
                " SATELITE_DIR=C:\\BBS\\IN\\ ...OK",
                " HOLD_DIR=C:\\BBS\\HOLD\\ ...Path not found (host path " + bbs.Host("BBS/HOLD") + ")",
                " TOSS_DIR=C:\\BBS\\TOSS\\ ...OK",
                " SAFE_DIR=C:\\BBS\\SAFE\\ ...OK",
                " INDEX_DIR=C:\\BBS\\IDX\\ ...OK",
                " SKAV.LOG=C:\\BBS\\LOGS\\SKAV.LOG ...OK",
                " SMOV.LOG=C:\\BBS\\LOGS\\SMOV.LOG ...OK",
                " UPLDMSTR.LOG=C:\\BBS\\LOGS\\UPLDMSTR.LOG ...OK",
                " SEM_DIR=C:\\BBS\\SEM\\ ...OK",
                " UNK_DIR=C:\\BBS\\UNK\\ ...OK",
                " UPLD_FILE= ...OK",
                " Line 10 misspells LOG_SIZE= (not set): LOG_SZIE=500",
                " Switch -Q is not known here: ignored",
                " 2 check(s) failed: the run ends before any file is touched.",
                " ",
                "SKAV down at 21:05:09",
                std::string(78, '-') + " ",
            }));
  EXPECT_FALSE(bbs.Exists("BBS/SEM/SKAV.BSY"));
}

}  // namespace
}  // namespace skav

namespace skav {
namespace {

// A host path written under a mapped drive is taken from that drive's root: the check says
// which host path it tried and why, on the screen and in the log.
TEST(Checks, AFailedCheckNamesTheHostPathItTried) {
  test::Bbs bbs;
  std::string written = bbs.Host("BBS/HOLD") + "/";
  std::string dos;
  for (char c : written) dos += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  std::vector<std::string> config = bbs.DefaultConfig();
  config[2] = "HOLD_DIR=" + written;
  bbs.WriteConfig(config);
  test::RunResult r = bbs.Run({"DUP"});
  EXPECT_EQ(r.status, 78);
  std::string tried =
      bbs.Host("") + "/" + dos.substr(1, dos.size() - 2) + ", from the root of drive C:";
  EXPECT_TRUE(test::HasLines(ScreenLines(r.output),
                             {"HOLD_DIR=" + dos + " ...Path not found", "  host path " + tried,
                              "TOSS_DIR=C:\\BBS\\TOSS\\ ...OK"}))
      << r.output;
  std::vector<std::string> log = bbs.LogLines();
  ASSERT_GT(log.size(), 6u);
  EXPECT_EQ(log[6], " HOLD_DIR=" + dos + " ...Path not found (host path " + tried + ")");
}

}  // namespace
}  // namespace skav
