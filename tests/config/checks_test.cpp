// SPDX-License-Identifier: GPL-2.0-or-later
#include <filesystem>

#include "config/config.h"
#include "platform/testing.h"
#include "support/run_state.h"

namespace skav {
namespace {

using platform::ScreenRow;
using test::Exists;
using test::MakeDirs;

// Runs the configuration checks against a scratch directory and reads the outcome from the screen
// rows, the failure count, the beeps and pauses, and the files left behind. PassingSettings gives
// a state in which the checks succeed; a test then spoils or adds single settings and calls
// CheckStatus, which tells a return from an ended run. The order matters: settings changed before
// PassingSettings would be overwritten. The expected rows follow from the order in which the
// checks write their lines, so a new check line shifts many of them.
class CheckTest : public test::RunStateTest {
 protected:
  // Settings that pass every check, in the scratch directory.
  void PassingSettings() {
    for (const char* dir : {"IN", "HOLD", "IDX", "LOGS", "SEM"}) MakeDirs(Path(dir));
    test::Settings().SATELITE_IN = "IN\\";
    test::Settings().HOLD_DIR = "HOLD\\";
    test::Settings().INDEX_DIR = "IDX\\";
    test::Settings().IndexFile = "IDX\\SKAV.IDX";
    test::Settings().SystemLogPath = "LOGS\\SKAV.LOG";
    test::Settings().MovLogPath = "LOGS\\SMOV.LOG";
    test::Settings().UploadLogPath = "LOGS\\UPLDMSTR.LOG";
    test::Settings().SEM_DIR = "SEM\\";
  }
  // Runs CheckSettings: the status it ended the run with, -1 when it returned.
  int CheckStatus(const std::vector<IdleLine>& idle = {}) {
    return test::EndStatus([&] { CheckSettings(idle); });
  }
};

// Codes without a text of their own, such as 52, show the number instead; its leading blank
// accounts for the gap after the dots.
TEST_F(CheckTest, ReporterReasons) {
  const struct {
    platform::FileErrorCode code;
    const char* reason;
  } cases[] = {
      {57, "Device I\\O error"},      {61, "Disk full"},      {68, "Device unavailabe"},
      {70, "Access denied"},          {71, "Disk not ready"}, {72, "Disk-media error"},
      {75, "Path\\File access error"}, {76, "Path not found"}, {52, " 52 Unknown Error Found"},
      {53, " 53 Unknown Error Found"}, {58, " 58 Unknown Error Found"},
  };
  for (const auto& c : cases) {
    platform::ClearScreen();
    // Both counters run on from case to case, so each case compares with the value just before its
    // call.
    int beeps = platform::ScreenBeeps();
    long pauses = platform::host.pauses;
    platform::Print("LABEL=");
    ReportFileError(c.code);
    EXPECT_EQ(ScreenRow(1), std::string("LABEL= ...") + c.reason);
    EXPECT_EQ(platform::ScreenColour(1, 6), platform::kGrey);
    // "LABEL=" takes six columns, so column 7 is the first one that the reporter writes.
    EXPECT_EQ(platform::ScreenColour(1, 7), platform::kYellow);  // from the blank before "..."
    EXPECT_EQ(platform::ScreenColour(1, 11), platform::kYellow);
    EXPECT_EQ(platform::CursorRow(), 2);  // the line is ended
    EXPECT_EQ(platform::ScreenBeeps(), beeps + 1);
    EXPECT_EQ(platform::host.pauses, pauses + 1);
    // Printed only to see which colour the reporter leaves behind for later output.
    platform::Print("x");
    EXPECT_EQ(platform::ScreenColour(2, 1), platform::kGrey);  // back to grey
  }
}

// With a test file name the place is checked as a directory; with an empty one the place itself is
// opened as a file. That is why an empty place passes for TOSS_DIR, as the current directory, but
// fails with 52 for SMOV.LOG, and why the directory DIR fails as a log.
TEST_F(CheckTest, OneCheck) {
  MakeDirs(Path("DIR"));
  const struct {
    const char* label;
    const char* place;
    const char* testFile;
    const char* line;
    bool fails;
  } cases[] = {
      {"HOLD_DIR=", "DIR\\", "SKAV.TMP", "HOLD_DIR=DIR\\ ...OK", false},
      {"TOSS_DIR=", "", "SKAV.TMP", "TOSS_DIR= ...OK", false},
      {"SAFE_DIR=", "NODIR\\", "SKAV.TMP", "SAFE_DIR=NODIR\\ ...Path not found", true},
      {"SKAV.LOG=", "DIR\\NEW.LOG", "", "SKAV.LOG=DIR\\NEW.LOG ...OK", false},
      {"SMOV.LOG=", "", "", "SMOV.LOG= ... 52 Unknown Error Found", true},
      {"SMOV.LOG=", "DIR", "", "SMOV.LOG=DIR ...Path\\File access error", true},
  };
  for (const auto& c : cases) {
    platform::ClearScreen();
    // Set back for each case, so that the count shows this check alone: 0 or 1.
    test::Checks().CheckFailures = 0;
    WriteCheck(c.label, c.place, c.testFile);
    EXPECT_EQ(ScreenRow(1), c.line);
    EXPECT_EQ(test::Checks().CheckFailures, c.fails ? 1 : 0) << c.line;
  }
  EXPECT_EQ(test::ListDir(Path("DIR")), std::vector<std::string>{"NEW.LOG"});  // no test file
  EXPECT_FALSE(Exists(Path("SKAV.TMP")));
  EXPECT_EQ(test::ReadFile(Path("DIR/NEW.LOG")), "");  // created empty and kept
}

// Two runs check the same directories at once: each uses a test file of its own, so another
// run's SKAV.TMP (or anything else of that name) neither fails the check nor is touched.
TEST_F(CheckTest, TestFileIsTheRunsOwn) {
  MakeDirs(Path("DIR"));
  // One place gets a file of the test file's name and the other a directory, which could not be
  // opened for writing; the check must get past both.
  test::WriteFile(Path("DIR/SKAV.TMP"), "");
  MakeDirs(Path("SKAV.TMP"));
  for (const char* place : {"DIR\\", ""}) {
    platform::ClearScreen();
    test::Checks().CheckFailures = 0;
    WriteCheck("HOLD_DIR=", place, "SKAV.TMP");
    EXPECT_EQ(ScreenRow(1), std::string("HOLD_DIR=") + place + " ...OK");
    EXPECT_EQ(test::Checks().CheckFailures, 0) << place;
  }
  // The planted file is the only entry, so the check's own test file has been removed again.
  EXPECT_EQ(test::ListDir(Path("DIR")), std::vector<std::string>{"SKAV.TMP"});
  EXPECT_TRUE(std::filesystem::is_directory(Path("SKAV.TMP")));
}

TEST_F(CheckTest, TestFileThatCannotBeDeletedFailsTheCheck) {
  MakeDirs(Path("DIR"));
  // The test file can still be created here; only its deletion fails, and that alone must count as
  // a failed check.
  platform::SetFaultRule(
      platform::FaultRule{platform::Change::Delete, "DIR\\", 1, platform::kDeviceIoError});
  WriteCheck("HOLD_DIR=", "DIR\\", "SKAV.TMP");
  EXPECT_EQ(ScreenRow(1), "HOLD_DIR=DIR\\ ...Device I\\O error");
  EXPECT_EQ(test::Checks().CheckFailures, 1);
}

TEST_F(CheckTest, AllPassBlanksRowsThreeToTwentyOne) {
  PassingSettings();
  // Filling the screen first shows exactly which rows the checks clear once all have passed.
  for (int row = 1; row <= 23; ++row) platform::PrintLine("row " + std::to_string(row));
  // The check lines start at the cursor, so rows 1 and 2 stay above them.
  platform::Locate(3, 1);
  EXPECT_EQ(CheckStatus(), -1);
  EXPECT_EQ(ScreenRow(1), "row 1");
  EXPECT_EQ(ScreenRow(2), "row 2");
  for (int row = 3; row <= 21; ++row) EXPECT_EQ(ScreenRow(row), "") << row;
  EXPECT_EQ(ScreenRow(22), "row 22");
  EXPECT_EQ(platform::ScreenBeeps(), 0);
  EXPECT_EQ(test::Checks().CheckFailures, 0);
  // The log did not exist before: checking its path creates it.
  EXPECT_TRUE(Exists(Path("LOGS/UPLDMSTR.LOG")));
}

TEST_F(CheckTest, FailuresEndTheRunAfterTenBeeps) {
  PassingSettings();
  RunSettings& s = test::Settings();
  // Three empty log paths make three failed checks.
  s.SystemLogPath = s.MovLogPath = s.UploadLogPath = "";
  EXPECT_EQ(CheckStatus(), kExitConfiguration);
  EXPECT_EQ(test::Checks().CheckFailures, 3);
  // One beep for each failed check as it is reported, then ten before the run ends; the pauses add
  // up the same way.
  EXPECT_EQ(platform::ScreenBeeps(), 3 + 10);
  EXPECT_EQ(platform::host.pauses, 3 + 10);
  // The checks go on after a failure, so the last of the eleven lines is still written.
  EXPECT_EQ(ScreenRow(11), "UPLD_FILE= ...OK");  // the last line written
  EXPECT_EQ(ScreenRow(12), "");
}

TEST_F(CheckTest, UploadListDirectory) {
  // Drive D is mapped to a directory that is not created, so that D: fails while the current
  // directory would pass.
  InitWith({"SKAV_DRIVE_D=" + Path("NODRIVE")});
  PassingSettings();
  // The verification heading and an empty line come first, which puts the UPLD_FILE line in row 13
  // instead of 11.
  test::Switches() = ParseCommandLine("DUP -v");  // the lines stay on the screen
  const struct {
    std::string uploadFile;
    std::string line;
    std::string next;  // the screen line after it
    int status;
  } cases[] = {
      {"", "UPLD_FILE= ...OK", "", kExitDone},
      {"UPLOADS.LST", "UPLD_FILE= ...OK", "", kExitDone},  // no directory part: the current one
      {"IN\\UPLOADS.LST", "UPLD_FILE=IN\\ ...OK", "", kExitDone},
      // A drive without a directory: the directory of that drive, not the current one.
      {"D:UPLOADS.LST", "UPLD_FILE=D: ...Path not found (host path " + Path("NODRIVE") + ")", "",
       kExitConfiguration},
      {"C:\\NODIR\\UP.LST",
       "UPLD_FILE=C:\\NODIR\\ ...Path not found (host path " + Path("NODIR") + ")", "",
       kExitConfiguration},
      // From the root of the current drive: the host path on a line of its own, as it is long.
      {"/NODIR/UP.LST", "UPLD_FILE=/NODIR/ ...Path not found",
       "  host path " + Path("NODIR") + ", from the root of drive C:", kExitConfiguration},
  };
  for (const auto& c : cases) {
    platform::ClearScreen();
    // Without this a failure in one case would carry over into the status of the next.
    test::Checks() = {};
    test::Settings().UPLD_FILE = c.uploadFile;
    EXPECT_EQ(CheckStatus(), c.status) << c.uploadFile;
    // Only the directory part of the setting appears: "IN\UPLOADS.LST" is checked as "IN\".
    EXPECT_EQ(ScreenRow(13), c.line);
    EXPECT_EQ(ScreenRow(14), c.next);
  }
  EXPECT_FALSE(Exists(Path("SKAV.TMP")));
}

TEST_F(CheckTest, PlansAndVerification) {
  // A verification run ends with kExitDone once the checks pass, and shows the plans between the
  // last check in row 13 and the closing line.
  PassingSettings();
  test::Switches() = ParseCommandLine("DUP -v");
  test::Settings().START_BBS = "22:00";
  test::Settings().BBS_RUN = 0.5;
  test::Settings().REC_ALL = true;
  test::Settings().LOG_SIZE = 500;
  EXPECT_EQ(CheckStatus(), kExitDone);
  EXPECT_EQ(ScreenRow(1), "Configuration Verification Requested.");
  EXPECT_EQ(platform::ScreenColour(1, 1), platform::kBrightWhite);
  EXPECT_EQ(ScreenRow(2), "");
  EXPECT_EQ(ScreenRow(3), "SATELITE_DIR=IN\\ ...OK");
  // The 0.5 of BBS_RUN is shown without its leading zero.
  EXPECT_EQ(ScreenRow(14), "RUNBBS.NOW will be created from 22:00 for .5 hours.");
  EXPECT_EQ(ScreenRow(15), "RUNBBS.NOW will be created if all mail is received");
  EXPECT_EQ(ScreenRow(16), "Log culling at 500 lines");
  EXPECT_EQ(ScreenRow(17), "");
  EXPECT_EQ(ScreenRow(18), "Verification Complete.");
  EXPECT_EQ(platform::ScreenColour(18, 1), platform::kBrightWhite);
  EXPECT_EQ(platform::ScreenColour(3, 1), platform::kGrey);
}

// The TIC files' wait is shown when it is not the default of 48 hours.
TEST_F(CheckTest, TicWaitShownUnlessTheDefault) {
  const std::pair<long long, std::string> cases[] = {
      {12, "Alarm for a TIC file waiting over 12 hours"},
      {0, "No alarm for TIC files that wait"},
      {48, ""},
  };
  for (const auto& [hours, line] : cases) {
    SCOPED_TRACE(hours);
    // Empties the settings as well, so it has to come before PassingSettings and the switches.
    test::FreshRun();
    platform::ClearScreen();
    PassingSettings();
    test::Switches() = ParseCommandLine("MOV -v");
    test::Settings().TIC_WAIT = hours;
    EXPECT_EQ(CheckStatus(), kExitDone);
    // Row 14 is the first one after the checks; for the default of 48 hours it stays empty.
    EXPECT_EQ(ScreenRow(14), line);
  }
}

TEST_F(CheckTest, VerificationNamesLinesThatSetNothing) {
  PassingSettings();
  // No SATELITE_IN= line: DUP would check the current directory (here the root of drive C,
  // which DUP refuses; MOV does not look there).
  test::Settings().SATELITE_IN = "";
  // Each entry holds the line number, the text of the line and a third string, empty here. The
  // second text is long enough to need cutting.
  const std::vector<IdleLine> idle = {{7, "SATELLITE_IN=C:\\FIDO\\IN", ""},
                                      {9, std::string(100, 'x'), ""}};
  test::Switches() = ParseCommandLine("MOV -v");
  EXPECT_EQ(CheckStatus(idle), kExitDone);
  EXPECT_EQ(ScreenRow(3), "SATELITE_DIR= ...OK");
  EXPECT_EQ(ScreenRow(13), "UPLD_FILE= ...OK");
  EXPECT_EQ(ScreenRow(14), "Line 7 sets nothing: SATELLITE_IN=C:\\FIDO\\IN");
  // The 21 characters before the text, 55 of the text and three dots make 79.
  EXPECT_EQ(ScreenRow(15), "Line 9 sets nothing: " + std::string(55, 'x') + "...");  // 79 wide
  EXPECT_EQ(ScreenRow(16), "SATELITE_IN is not set: DUP checks the current directory.");
  EXPECT_EQ(ScreenRow(17), "");
  EXPECT_EQ(ScreenRow(18), "Verification Complete.");

  // Without -v a failed check ends the run with nothing more on the screen.
  platform::ClearScreen();
  // The checks start again from a clean count, and this time without -v.
  test::Checks() = {};
  test::Switches() = ParseCommandLine("DUP");
  test::Settings().SystemLogPath = "";
  EXPECT_EQ(CheckStatus(idle), kExitConfiguration);
  // Row 12 stays empty although the same idle lines are passed in: they are not listed in this
  // case.
  EXPECT_EQ(ScreenRow(11), "UPLD_FILE= ...OK");
  EXPECT_EQ(ScreenRow(12), "");
}

}  // namespace
}  // namespace skav

namespace skav {
namespace {

// Expects one line for each of -Q and -R but none for -P, with the switches ahead of the
// configuration lines.
TEST(IgnoredInput, SwitchesThenIdleLinesControlCharactersShownAsQuestionMarks) {
  test::FreshRun();
  test::Switches() = ParseCommandLine("MOV -q -r -p");
  // The escape character and the carriage return each turn into one question mark, while "[2J"
  // stays as it is. The second entry names a setting in its third string, so it is left out of the
  // list.
  const std::vector<IdleLine> idle = {{3, "FOO=\x1b[2J\r", ""},
                                      {9, "SATELLITE_IN=C:\\IN", "SATELITE_IN="}};
  EXPECT_EQ(IgnoredInputLines(idle),
            (std::vector<std::string>{"Switch -Q is not known here: ignored",
                                      "Switch -R is not known here: ignored",
                                      "Line 3 sets nothing: FOO=?[2J?"}));
  // The entry left out above gets its text here, with the intended setting named before the line
  // as it was written.
  EXPECT_EQ(MisspeltLineText(idle[1]),
            "Line 9 misspells SATELITE_IN= (not set): SATELLITE_IN=C:\\IN");
}

}  // namespace
}  // namespace skav
