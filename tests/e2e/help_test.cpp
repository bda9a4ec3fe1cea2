// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/bbs.h"

namespace skav {
namespace {

using test::ScreenLines;

// These two rows open each help screen. The date is the one the fixture's clock gives the run, not
// today's.
const std::vector<std::string> kBanner = {
    "SKAV  v1.99h beta                         02-12-94",
    "══════════════════════════════════════════════════",
};

// The MOVx row ends in a blank that must stay: the plain text is compared with it, while the final
// screen is compared without it. The same holds for the "X =" row of kMovHelp.
const std::vector<std::string> kGeneralHelp = {
    "",
    " Usage:     SKAV < command { option } > < switches >",
    "",
    " Commands:",
    "",
    "      DUP   Run duplicate check on any directory and process files.",
    "      MOV   Move\\Copy files from one directory to another with log.",
    "",
    " Options:",
    "",
    "      DUPx = Age in days to purge files from duplicate index. (blank=5)",
    "      MOVx = Number of files to move in Date and Time order.  (blank=all) ",
    "",
    " Switches:      To display switch options for a command use: ",
    "",
    "                        SKAV DUP ?  or  SKAV MOV ?",
};

const std::vector<std::string> kDupHelp = {
    "",
    " Usage:",
    "",
    "        SKAV DUPx <switches>",
    "",
    "        X = Age in days to purge entries from index. (blank=5)",
    "",
    " Switches:",
    "",
    "        -c[path\\file]    Use alternative configuration file",
    "        -o[path]         Use alternative origination path",
    "        -t[path]         Use alternative termination path",
    "        -s[path]         Use alternative safe path",
    "        -x[path\\file]    Use alternative index file",
    "        -f[filespec]     Use alternative filespec in process",
    "        -l[path\\file]    Use alternative SYSTEM log file",
    "        -k               Keep all files do not delete after process",
};

// The longest of the three screens: its 19 rows and the 2 of the banner make 21, which still fits
// the 25 rows that HelpDump allows.
const std::vector<std::string> kMovHelp = {
    "",
    " Usage:",
    "",
    "     SKAV MOVx <switches>",
    "",
    "     X = Number of files to move in creation date and time order.  (blank=all) ",
    "",
    " Switches:",
    "",
    "     -c[path\\file]    Use alternative configuration file",
    "     -f[filespec]     Use alternative filespec in process",
    "     -fTIC            Run special TIC processing routines",
    "     -p               Create message to post when processing tics",
    "     -o[path]         Use alternative origination path",
    "     -t[path]         Use alternative termination path",
    "     -s[path]         Use alternative safe path",
    "     -l[path\\file]    Use alternative SYSTEM log file",
    "     -m[path\\file]    Use alternative MOV log file",
    "     -k               Keep all files do not delete after process",
};

// The plain text of a run that shows `screen` after the banner.
std::string HelpOutput(const std::vector<std::string>& screen) {
  // Rows are taken over untrimmed and each one, the last included, ends in a newline, because the
  // test compares the whole output for equality.
  std::string text;
  for (const std::string& line : kBanner) text += line + "\n";
  for (const std::string& line : screen) text += line + "\n";
  return text;
}

// The final screen: the same rows, trailing blanks removed, 25 in all.
std::vector<std::string> HelpDump(const std::vector<std::string>& screen) {
  std::vector<std::string> rows = kBanner;
  // For an empty row find_last_not_of gives npos, and npos + 1 wraps to 0, so substr(0, 0) keeps
  // it empty. A row ending in "(blank=all) " loses just its last blank.
  for (const std::string& line : screen)
    rows.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
  // Fills up with empty rows: general help has 2 + 16 = 18 rows and gets 7 more. A screen of more
  // than 25 rows would be cut here without notice.
  rows.resize(25);
  return rows;
}

// Pins down which words ask for help and which start a run. Letter case does not matter, the
// question mark may be attached or a word of its own, and a switch after it changes nothing. The
// cases share one BBS, so the run of "mov5" works on what the earlier DUP run left.
TEST(HelpScreens, SelectionByCommandTail) {
  test::Bbs bbs;  // a working configuration, so that a tail that is no help request runs
  const struct {
    std::vector<std::string> arguments;
    const std::vector<std::string>* screen;  // nullptr: no help, the command runs
  } cases[] = {
      {{}, &kGeneralHelp},
      {{"?"}, &kGeneralHelp},
      {{"  ?"}, &kGeneralHelp},  // leading blanks go
      {{"copy"}, &kGeneralHelp},
      {{"DU"}, &kGeneralHelp},
      {{"dup", "?"}, &kDupHelp},
      {{"DUP?"}, &kDupHelp},
      {{"dup?", "-k"}, &kDupHelp},
      {{"MOV?"}, &kMovHelp},
      {{"mov", "?"}, &kMovHelp},
      {{"DUP  ?"}, nullptr},  // two blanks: DUP with the default purge age
      {{"mov5"}, nullptr},
  };
  for (const auto& c : cases) {
    std::string tail;
    // Brackets keep word limits and blanks visible in a failure message: [dup][?] is a help
    // request, [DUP  ?] is a run.
    for (const std::string& a : c.arguments) tail += "[" + a + "]";
    test::RunResult r = bbs.Run(c.arguments);
    EXPECT_EQ(r.status, 0) << tail;
    if (c.screen) {
      EXPECT_EQ(r.output, HelpOutput(*c.screen)) << tail;
      EXPECT_EQ(ScreenLines(r.screen), HelpDump(*c.screen)) << tail;
    } else {
      // "Usage:" stands on each of the three help screens, so its absence rules them all out. The
      // two checks after it show that the run read its configuration and got as far as its closing
      // line.
      EXPECT_EQ(r.output.find("Usage:"), std::string::npos) << tail;
      EXPECT_NE(r.output.find("Reading SKAV.CFG in current directory."), std::string::npos) << tail;
      EXPECT_NE(r.output.find("SKAV down at 21:05..."), std::string::npos) << tail;
    }
  }
}

// Arguments of extreme length or content must end in a known status with a full screen, whether
// they lead to help or to a run.
TEST(HelpScreens, AnyCommandLineGivesHelpOrRun) {
  test::Bbs bbs;
  std::string junk;
  // Starts at 1 because a zero byte would end the argument. Blank, CR and LF are left in, unlike
  // in the junk line of the upload list tests.
  for (int c = 1; c < 256; ++c) junk += static_cast<char>(c);
  // The status depends on the first word and the switches, not on length: 100000 letters attached
  // to DUP give 64, while the same letters as a second word after DUP7 are passed over and give 0.
  const struct {
    std::vector<std::string> arguments;
    int status;
  } cases[] = {
      {{junk}, 0},
      {{"DUP" + std::string(100000, 'x')}, 64},  // no command word
      {{"DUP7", std::string(100000, 'x')}, 0},   // a stray word
      {{"MOV", std::string(100000, ' '), "-c"}, 0},
      // -x and -l without a value leave no index or log file to check
      {{"DUP", "-" + junk, "-c", "-o", "-x", "-l", "-m", "-dos"}, 78},
  };
  for (const auto& [arguments, status] : cases) {
    test::RunResult r = bbs.Run(arguments);
    EXPECT_EQ(r.status, status);
    // The final screen keeps its 25 rows whatever the arguments were; overlong words must not add
    // any.
    EXPECT_EQ(ScreenLines(r.screen).size(), 25u);
  }
}

}  // namespace
}  // namespace skav
