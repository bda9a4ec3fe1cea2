// SPDX-License-Identifier: GPL-2.0-or-later
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "mov_test_support.h"
#include "platform/testing.h"

namespace skav {
namespace {

using Lines = std::vector<std::string>;

// Listing text handed to Transfer(). The expected MOV log line is the target directory with this
// text straight after it, trailing blank included, as in "Move C:\TOSS\NODELIST.A45        12,345
// ...", so a change of spacing here changes the expected log too.
const std::string kListing = "NODELIST.A45        12,345 02-10-94  09:30 ";
// Expected in IDX/S-ALARM.MSG after a diversion that succeeds. It names neither the safe directory
// nor the way the file got there, so one text serves for renames and copies to either drive.
const std::string kAlarm = "On 02-12-94 at 14:05 NODELIST.A45 was placed in the Safe Directory";

// Calls Transfer() directly, without a whole MOV pass, so a test sets the switches, SAFE_DIR and
// the files itself and then reads the screen, the logs and the directories. The MOV log is left
// open here, and the tests that expect lines in it depend on that.
class TransferTest : public test::MovTest {
 protected:
  // The content differs from "already there" and "an older arrival", which the tests write under
  // the same file name. What a file holds afterwards therefore tells which of the files ended up
  // in that place.
  void Incoming() { test::WriteFile(Path("HOLD/NODELIST.A45"), "incoming"); }
  // A missing file yields the text "(none)" instead of an error, so a table row can state that a
  // file is gone in the same way as it states a content. No test file may have that text as its
  // content.
  std::string Content(const std::string& relative) {
    return test::Exists(Path(relative)) ? test::ReadFile(Path(relative)) : "(none)";
  }
};

// One way through Transfer() that ends as planned, or is turned down before anything is moved. An
// empty list for the screen or a log means that nothing may have been written there, not that it
// goes unchecked.
struct ResultCase {
  std::string title;
  std::string commandLine;
  std::string destination;
  // Becomes SAFE_DIR. Empty means that there is no safe directory, which matters once the
  // destination already holds the name.
  std::string safe;
  // Runs inside the loop, after the reset and the settings, so that the files it makes are there
  // when Transfer() is called. The table only stores it.
  std::function<void()> setUp;
  TransferResult result;
  Lines screen;
  Lines systemLog;
  Lines movLog;
  Lines alarm;
  std::vector<std::pair<std::string, std::string>> contents;  // file: content afterwards
  // One beep goes with the message about matching directories. A collision without a safe
  // directory gives neither beep nor text, so there the result is the only sign.
  int beeps;
};

TEST_F(TransferTest, EveryResultWithItsLines) {
  // The same name in both directories is what makes Transfer() turn to the safe directory. In
  // every row that uses this, TOSS_DIR's file must keep its content.
  auto collision = [this] {
    Incoming();
    test::WriteFile(Path("TOSS/NODELIST.A45"), "already there");
  };
  // Adds a file of that name in the safe directory as well. The diversion then replaces it, and
  // the system log line ends with "(older copy replaced)".
  auto olderSafe = [this, collision] {
    collision();
    test::WriteFile(Path("SAFE/NODELIST.A45"), "an older arrival");
  };
  // Must be the same text that Content() returns for a missing file.
  const std::string kNone = "(none)";
  // Texts are compared whole, blanks included. A diversion by rename logs " 02-12-94 ..." and
  // "Safe C:\SAFE\", one by copy logs "02-12-94 ..." without the leading blank and "Safe to
  // C:\SAFE\"; bringing them into line would fail these rows.
  const ResultCase cases[] = {
      {"rename on one drive", "MOV", "C:\\TOSS\\", "C:\\SAFE\\",
       [this] { Incoming(); }, TransferResult::Moved,
       {"Moving file to C:\\TOSS\\NODELIST.A45"},
       {" 02-12-94 14:05 Op=Move NODELIST.A45 to C:\\TOSS\\"},
       {"02-12 14:05 Move C:\\TOSS\\" + kListing},
       {},
       {{"HOLD/NODELIST.A45", kNone}, {"TOSS/NODELIST.A45", "incoming"}},
       0},
      {"copy to another drive", "MOV", "D:\\TOSS\\", "C:\\SAFE\\",
       [this] { Incoming(); }, TransferResult::Copied,
       {"Copying file to D:\\TOSS\\NODELIST.A45"},
       {" 02-12-94 14:05 Op=Copy NODELIST.A45 to D:\\TOSS\\"},
       {"02-12 14:05 Copy D:\\TOSS\\" + kListing},
       {},
       {{"HOLD/NODELIST.A45", kNone}, {"D/TOSS/NODELIST.A45", "incoming"}},
       0},
      {"copy with -K on one drive keeps the source", "MOV -K", "C:\\TOSS\\", "C:\\SAFE\\",
       [this] { Incoming(); }, TransferResult::Copied,
       {"Copying file to C:\\TOSS\\NODELIST.A45"},
       {" 02-12-94 14:05 Op=Copy NODELIST.A45 to C:\\TOSS\\"},
       {"02-12 14:05 Copy C:\\TOSS\\" + kListing},
       {},
       {{"HOLD/NODELIST.A45", "incoming"}, {"TOSS/NODELIST.A45", "incoming"}},
       0},
      {"diversion by rename replaces an older safe file", "MOV", "C:\\TOSS\\", "C:\\SAFE\\",
       olderSafe, TransferResult::SafeMoved,
       {"File exits moving file to C:\\SAFE\\NODELIST.A45"},
       {" 02-12-94 14:05 Op=Safe NODELIST.A45 to C:\\SAFE\\ (older copy replaced)"},
       {"02-12 14:05 Safe C:\\SAFE\\" + kListing},
       {kAlarm},
       {{"HOLD/NODELIST.A45", kNone},
        {"TOSS/NODELIST.A45", "already there"},
        {"SAFE/NODELIST.A45", "incoming"}},
       0},
      {"diversion by copy with -K", "MOV -K", "C:\\TOSS\\", "C:\\SAFE\\", olderSafe,
       TransferResult::SafeCopied,
       {"File exits copying file to C:\\SAFE\\NODELIST.A45"},
       {"02-12-94 14:05 Op=Safe NODELIST.A45 to C:\\SAFE\\ (older copy replaced)"},
       {"02-12 14:05 Safe to C:\\SAFE\\" + kListing},
       {kAlarm},
       {{"HOLD/NODELIST.A45", "incoming"},
        {"TOSS/NODELIST.A45", "already there"},
        {"SAFE/NODELIST.A45", "incoming"}},
       0},
      {"diversion where the safe directory holds the incoming file itself", "MOV",
       "C:\\TOSS\\", "C:\\SAFE\\",
       [this, collision] {
         collision();
         // Both names now lead to one file. POSIX rename() does nothing and reports success when
         // source and target are links to the same file, so a bare rename would leave the name in
         // HOLD. The row demands that this name goes and the content stays in SAFE. The log does
         // not call it an older copy replaced.
         std::filesystem::create_hard_link(Path("HOLD/NODELIST.A45"), Path("SAFE/NODELIST.A45"));
       },
       TransferResult::SafeMoved,
       {"File exits moving file to C:\\SAFE\\NODELIST.A45"},
       {" 02-12-94 14:05 Op=Safe NODELIST.A45 to C:\\SAFE\\"},
       {"02-12 14:05 Safe C:\\SAFE\\" + kListing},
       {kAlarm},
       {{"HOLD/NODELIST.A45", kNone},
        {"TOSS/NODELIST.A45", "already there"},
        {"SAFE/NODELIST.A45", "incoming"}},
       0},
      {"diversion by copy to a safe directory on another drive", "MOV", "C:\\TOSS\\",
       "D:\\SAFE\\", collision, TransferResult::SafeCopied,
       {"File exits copying file to D:\\SAFE\\NODELIST.A45"},
       {"02-12-94 14:05 Op=Safe NODELIST.A45 to D:\\SAFE\\"},
       {"02-12 14:05 Safe to D:\\SAFE\\" + kListing},
       {kAlarm},
       {{"HOLD/NODELIST.A45", kNone},
        {"TOSS/NODELIST.A45", "already there"},
        {"D/SAFE/NODELIST.A45", "incoming"}},
       0},
      {"same directories", "MOV", "C:\\HOLD\\", "C:\\SAFE\\",
       [this] { Incoming(); }, TransferResult::SameDirectory,
       {"Moving file to C:\\HOLD\\NODELIST.A45",
        " The Origination and Termination Directories Match", " C:\\HOLD\\ = C:\\HOLD\\",
        " NODELIST.A45 cannot be copied onto itself !"},
       {},
       {},
       {},
       {{"HOLD/NODELIST.A45", "incoming"}},
       1},
      {"no safe directory", "MOV", "C:\\TOSS\\", "", collision,
       TransferResult::NoSafeDirectory, {}, {}, {}, {},
       {{"HOLD/NODELIST.A45", "incoming"}, {"TOSS/NODELIST.A45", "already there"}},
       0},
      {"safe directory is the origination", "MOV", "C:\\TOSS\\", "C:\\HOLD\\", collision,
       TransferResult::SafeIsOrigin,
       {" The Origination and Termination Directories Match", " C:\\HOLD\\ = C:\\HOLD\\",
        " NODELIST.A45 cannot be copied onto itself !"},
       {},
       {},
       {},
       {{"HOLD/NODELIST.A45", "incoming"}, {"TOSS/NODELIST.A45", "already there"}},
       1},
  };
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(c.title);
    // The logs are compared as whole lists, so each row needs empty logs and directories. The
    // reset comes before the switches, SAFE_DIR and files of the row, which have to hold when
    // Transfer() runs.
    Fresh();
    test::Switches() = ParseCommandLine(c.commandLine);
    test::Settings().SAFE_DIR = c.safe;
    c.setUp();
    EXPECT_EQ(Transfer("C:\\HOLD\\", c.destination, "NODELIST.A45", kListing), c.result);
    EXPECT_EQ(ScreenRows(), c.screen);
    EXPECT_EQ(platform::ScreenBeeps(), c.beeps);
    EXPECT_EQ(FileLines("SKAV.LOG"), c.systemLog);
    EXPECT_EQ(FileLines("SMOV.LOG"), c.movLog);
    EXPECT_EQ(FileLines("IDX/S-ALARM.MSG"), c.alarm);
    // The file name is added to the message because one row checks up to three files.
    for (const auto& [file, content] : c.contents) EXPECT_EQ(Content(file), content) << file;
  }
}

// The table above compares only the four lines of text, which do not show an empty line after
// them. The cursor does: text in rows 1 to 4, row 5 empty, cursor at the start of row 6.
TEST_F(TransferTest, SameDirectoriesEndWithAnEmptyLine) {
  Incoming();
  Transfer("C:\\HOLD\\", "C:\\HOLD\\", "NODELIST.A45", kListing);
  EXPECT_EQ(platform::CursorRow(), 6);  // four lines and the empty one
  EXPECT_EQ(platform::CursorColumn(), 1);
}

TEST_F(TransferTest, OnlyTheSwitchMakesACopyOrKeepsTheSource) {
  // "-K" inside a path is no switch: the file is renamed and not kept.
  test::Switches() = ParseCommandLine("MOV -OC:\\HOLD-K\\");
  Incoming();
  // The directories come in as arguments, so the path given with -O has no say in where the file
  // is taken from. Only a -K wrongly read out of that path could turn this into a copy.
  EXPECT_EQ(Transfer("C:\\HOLD\\", "C:\\TOSS\\", "NODELIST.A45", kListing),
            TransferResult::Moved);
  EXPECT_FALSE(test::Exists(Path("HOLD/NODELIST.A45")));
}

// Without a drive letter there is nothing to show that a rename would do, so Transfer() copies and
// then deletes the source, although both directories lie on the same drive here.
TEST_F(TransferTest, RelativeDirectoriesCountAsDifferentDrives) {
  Incoming();
  EXPECT_EQ(Transfer("HOLD\\", "TOSS\\", "NODELIST.A45", kListing), TransferResult::Copied);
  EXPECT_EQ(Content("TOSS/NODELIST.A45"), "incoming");
  EXPECT_FALSE(test::Exists(Path("HOLD/NODELIST.A45")));
}

// A closed MOV log must neither stop the transfer nor keep the line out of the system log, which
// is a separate file.
TEST_F(TransferTest, NothingIsLoggedToAClosedMovLog) {
  platform::Close(pass->movLog);
  Incoming();
  EXPECT_EQ(Transfer("C:\\HOLD\\", "C:\\TOSS\\", "NODELIST.A45", kListing),
            TransferResult::Moved);
  EXPECT_EQ(FileLines("SMOV.LOG"), Lines{});
  EXPECT_EQ(FileLines("SKAV.LOG").size(), 1u);
}

// Result 8: the operation failed after the existence test. The file stays in the origination,
// nothing is placed or raised, the screen and the system log say which file and why.
struct FailureCase {
  // Has no fields for the result and the beeps, since every failure gives Failed and one beep.
  std::string title;
  std::string commandLine;
  std::string destination;
  std::string safe;
  std::function<void()> setUp;
  // Empty when the failure comes while the safe directory is being made ready, before the
  // operation is announced; systemLog is empty in the same rows.
  std::string firstLine;     // what the screen shows before the failure
  std::string systemLog;     // the operation's own line, when it got so far
  // Only the part after "NODELIST.A45 stays in C:\HOLD\: ". The loop puts that beginning in front
  // for the screen and the log alike.
  std::string why;           // the reason in the failure line
  std::vector<std::pair<std::string, std::string>> contents;
};

// The operation is announced on the screen and in the system log before it is tried, so most rows
// expect its line first and the failure after it. The MOV log and the alarm message are for files
// that arrived, so both must stay empty.
TEST_F(TransferTest, FailedOperationsLeaveTheFileAndSaySo) {
  const std::string kNone = "(none)";
  auto collision = [this] {
    Incoming();
    test::WriteFile(Path("TOSS/NODELIST.A45"), "already there");
  };
  const FailureCase cases[] = {
      {"rename refused by the disk", "MOV", "C:\\TOSS\\", "C:\\SAFE\\",
       [this] {
         Incoming();
         // Neither a count nor an error is given, and the row expects error 57. The path of a
         // rename rule is the target name, not the source.
         platform::SetFaultRule(
             platform::FaultRule{platform::Change::Rename, "C:\\TOSS\\NODELIST.A45"});
       },
       "Moving file to C:\\TOSS\\NODELIST.A45",
       " 02-12-94 14:05 Op=Move NODELIST.A45 to C:\\TOSS\\",
       "Device I/O error (57) renaming C:\\HOLD\\NODELIST.A45 to C:\\TOSS\\NODELIST.A45",
       {{"HOLD/NODELIST.A45", "incoming"}, {"TOSS/NODELIST.A45", kNone}}},
      {"listed file vanished before its rename", "MOV", "C:\\TOSS\\", "C:\\SAFE\\",
       [] {}, "Moving file to C:\\TOSS\\NODELIST.A45",
       " 02-12-94 14:05 Op=Move NODELIST.A45 to C:\\TOSS\\",
       "File not found (53) renaming C:\\HOLD\\NODELIST.A45 to C:\\TOSS\\NODELIST.A45",
       {{"TOSS/NODELIST.A45", kNone}}},
      {"listed file vanished before its copy", "MOV", "D:\\TOSS\\", "C:\\SAFE\\",
       [] {}, "Copying file to D:\\TOSS\\NODELIST.A45",
       " 02-12-94 14:05 Op=Copy NODELIST.A45 to D:\\TOSS\\",
       "File not found (53) copying C:\\HOLD\\NODELIST.A45 to D:\\TOSS\\NODELIST.A45",
       {{"D/TOSS/NODELIST.A45", kNone}}},
      {"listed file turned into a FIFO before its rename", "MOV", "C:\\TOSS\\", "C:\\SAFE\\",
       [this] { ASSERT_EQ(mkfifo(Path("HOLD/NODELIST.A45").c_str(), 0644), 0); },
       "Moving file to C:\\TOSS\\NODELIST.A45",
       " 02-12-94 14:05 Op=Move NODELIST.A45 to C:\\TOSS\\",
       "Path/File access error (75) renaming C:\\HOLD\\NODELIST.A45 to C:\\TOSS\\NODELIST.A45",
       {{"TOSS/NODELIST.A45", kNone}}},
      {"listed file turned into a directory before its copy", "MOV", "D:\\TOSS\\", "C:\\SAFE\\",
       [this] { test::MakeDirs(Path("HOLD/NODELIST.A45")); },
       "Copying file to D:\\TOSS\\NODELIST.A45",
       " 02-12-94 14:05 Op=Copy NODELIST.A45 to D:\\TOSS\\",
       "Path/File access error (75) copying C:\\HOLD\\NODELIST.A45 to D:\\TOSS\\NODELIST.A45",
       {{"D/TOSS/NODELIST.A45", kNone}}},
      {"a directory of that name in the destination is never renamed over", "MOV",
       "C:\\TOSS\\", "C:\\SAFE\\",
       [this] {
         Incoming();
         test::MakeDirs(Path("TOSS/NODELIST.A45"));
       },
       "Moving file to C:\\TOSS\\NODELIST.A45",
       " 02-12-94 14:05 Op=Move NODELIST.A45 to C:\\TOSS\\",
       "File already exists (58) renaming C:\\HOLD\\NODELIST.A45 to C:\\TOSS\\NODELIST.A45",
       {{"HOLD/NODELIST.A45", "incoming"}}},
      {"nor copied over", "MOV", "D:\\TOSS\\", "C:\\SAFE\\",
       [this] {
         Incoming();
         // The copy has to make the same check by itself, as it does not go through the rename.
         test::MakeDirs(Path("D/TOSS/NODELIST.A45"));
       },
       "Copying file to D:\\TOSS\\NODELIST.A45",
       " 02-12-94 14:05 Op=Copy NODELIST.A45 to D:\\TOSS\\",
       "File already exists (58) copying C:\\HOLD\\NODELIST.A45 to D:\\TOSS\\NODELIST.A45",
       {{"HOLD/NODELIST.A45", "incoming"}}},
      {"copy that does not arrive", "MOV", "D:\\GONE\\", "C:\\SAFE\\",
       [this] { Incoming(); }, "Copying file to D:\\GONE\\NODELIST.A45",
       " 02-12-94 14:05 Op=Copy NODELIST.A45 to D:\\GONE\\",
       "Path not found (76) copying C:\\HOLD\\NODELIST.A45 to D:\\GONE\\NODELIST.A45",
       {{"HOLD/NODELIST.A45", "incoming"}}},
      {"disk full during the copy", "MOV", "D:\\TOSS\\", "C:\\SAFE\\",
       [this] {
         Incoming();
         // Refuses the first write below D:\TOSS\. The row then demands that no file of that name
         // is left there, since a later run would take a partial copy for a collision and divert
         // the whole file.
         platform::SetFaultRule(
             platform::FaultRule{platform::Change::Write, "D:\\TOSS\\", 1, platform::kDiskFull});
       },
       "Copying file to D:\\TOSS\\NODELIST.A45",
       " 02-12-94 14:05 Op=Copy NODELIST.A45 to D:\\TOSS\\",
       "Disk full (61) copying C:\\HOLD\\NODELIST.A45 to D:\\TOSS\\NODELIST.A45",
       {{"HOLD/NODELIST.A45", "incoming"}, {"D/TOSS/NODELIST.A45", kNone}}},
      {"source that cannot be deleted after its copy", "MOV", "D:\\TOSS\\", "C:\\SAFE\\",
       [this] {
         Incoming();
         // A copy without -K has to end with the source deleted. When that cannot be done the copy
         // may not stay either, or the file would be in both places and meet its own copy on the
         // next run.
         test::MakeReadOnly(Path("HOLD/NODELIST.A45"));
       },
       "Copying file to D:\\TOSS\\NODELIST.A45",
       " 02-12-94 14:05 Op=Copy NODELIST.A45 to D:\\TOSS\\",
       "Path/File access error (75) deleting C:\\HOLD\\NODELIST.A45",
       {{"HOLD/NODELIST.A45", "incoming"}, {"D/TOSS/NODELIST.A45", kNone}}},
      // A diversion by copy replaces an older copy in the safe directory only once the new
      // copy is whole and its source can go.
      {"read-only source diverted by copy beside an older safe copy", "MOV", "C:\\TOSS\\",
       "D:\\SAFE\\",
       [this, collision] {
         collision();
         test::MakeReadOnly(Path("HOLD/NODELIST.A45"));
         test::WriteFile(Path("D/SAFE/NODELIST.A45"), "an older arrival");
       },
       "File exits copying file to D:\\SAFE\\NODELIST.A45",
       "02-12-94 14:05 Op=Safe NODELIST.A45 to D:\\SAFE\\ (older copy replaced)",
       "Path/File access error (75) deleting C:\\HOLD\\NODELIST.A45",
       {{"HOLD/NODELIST.A45", "incoming"}, {"D/SAFE/NODELIST.A45", "an older arrival"}}},
      {"disk full during a diversion by copy", "MOV", "C:\\TOSS\\", "D:\\SAFE\\",
       [this, collision] {
         collision();
         // The operation's log line is written before the attempt, so it says "(older copy
         // replaced)" although this older file must survive. The Op=Fail line after it tells how
         // it ended.
         test::WriteFile(Path("D/SAFE/NODELIST.A45"), "an older arrival");
         platform::SetFaultRule(
             platform::FaultRule{platform::Change::Write, "D:\\SAFE\\", 1, platform::kDiskFull});
       },
       "File exits copying file to D:\\SAFE\\NODELIST.A45",
       "02-12-94 14:05 Op=Safe NODELIST.A45 to D:\\SAFE\\ (older copy replaced)",
       "Disk full (61) copying C:\\HOLD\\NODELIST.A45 to D:\\SAFE\\NODELIST.A45",
       {{"HOLD/NODELIST.A45", "incoming"}, {"D/SAFE/NODELIST.A45", "an older arrival"}}},
      {"safe directory that cannot be cleared", "MOV", "C:\\TOSS\\", "C:\\GONE\\", collision,
       "", "", "Path not found (76) opening C:\\GONE\\NODELIST.A45",
       {{"HOLD/NODELIST.A45", "incoming"}, {"TOSS/NODELIST.A45", "already there"}}},
      {"older safe file that cannot be removed", "MOV", "C:\\TOSS\\", "C:\\SAFE\\",
       [this, collision] {
         collision();
         test::WriteFile(Path("SAFE/NODELIST.A45"), "an older arrival");
         // Found out while the safe directory is checked, before a line about the diversion is
         // written. That is why the row has no first line and no operation line, and why the error
         // speaks of opening, not of renaming.
         test::MakeReadOnly(Path("SAFE/NODELIST.A45"));
       },
       "", "", "Path/File access error (75) opening C:\\SAFE\\NODELIST.A45",
       {{"HOLD/NODELIST.A45", "incoming"}, {"SAFE/NODELIST.A45", "an older arrival"}}},
      {"diversion by rename over an older safe copy refused by the disk", "MOV", "C:\\TOSS\\",
       "C:\\SAFE\\",
       [this, collision] {
         collision();
         test::WriteFile(Path("SAFE/NODELIST.A45"), "an older arrival");
         // The older safe copy must still be there after the refused rename, so it may not be
         // deleted beforehand to make room; the rename has to replace it in one step.
         platform::SetFaultRule(platform::FaultRule{platform::Change::Rename, "C:\\SAFE\\"});
       },
       "File exits moving file to C:\\SAFE\\NODELIST.A45",
       " 02-12-94 14:05 Op=Safe NODELIST.A45 to C:\\SAFE\\ (older copy replaced)",
       "Device I/O error (57) renaming C:\\HOLD\\NODELIST.A45 to C:\\SAFE\\NODELIST.A45",
       {{"HOLD/NODELIST.A45", "incoming"}, {"SAFE/NODELIST.A45", "an older arrival"}}},
      {"diversion by rename refused by the disk", "MOV", "C:\\TOSS\\", "C:\\SAFE\\",
       [collision] {
         collision();
         // Clearing the safe directory goes through; the rename into it does not.
         platform::SetFaultRule(platform::FaultRule{platform::Change::Rename, "C:\\SAFE\\"});
       },
       "File exits moving file to C:\\SAFE\\NODELIST.A45",
       " 02-12-94 14:05 Op=Safe NODELIST.A45 to C:\\SAFE\\",
       "Device I/O error (57) renaming C:\\HOLD\\NODELIST.A45 to C:\\SAFE\\NODELIST.A45",
       {{"HOLD/NODELIST.A45", "incoming"}, {"SAFE/NODELIST.A45", kNone}}},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.title);
    // Also has to end the fault rule of the row before: the first row refuses a rename with error
    // 57, while the second expects error 53 for the same target.
    Fresh();
    test::Switches() = ParseCommandLine(c.commandLine);
    test::Settings().SAFE_DIR = c.safe;
    c.setUp();
    EXPECT_EQ(Transfer("C:\\HOLD\\", c.destination, "NODELIST.A45", kListing),
              TransferResult::Failed);
    std::string failure = "NODELIST.A45 stays in C:\\HOLD\\: " + c.why;
    // Builds the expected screen: the failure alone when nothing was announced, otherwise the
    // announcement and then the failure.
    Lines screen = c.firstLine.empty() ? Lines{failure} : Lines{c.firstLine, failure};
    EXPECT_EQ(ScreenRows(), Rows(screen));
    EXPECT_EQ(platform::ScreenBeeps(), 1);
    Lines systemLog = {" 02-12-94 14:05 Op=Fail " + failure};
    // Goes in front because the log keeps the order of events. For the refused rename this gives
    // the Op=Move line and then the Op=Fail line.
    if (!c.systemLog.empty()) systemLog.insert(systemLog.begin(), c.systemLog);
    EXPECT_EQ(FileLines("SKAV.LOG"), systemLog);
    EXPECT_EQ(FileLines("SMOV.LOG"), Lines{});
    EXPECT_EQ(FileLines("IDX/S-ALARM.MSG"), Lines{});
    for (const auto& [file, content] : c.contents) EXPECT_EQ(Content(file), content) << file;
  }
}

// Case twins copied to another drive: games.zip (GAME~464.ZIP beside GAMES.ZIP) arrives under
// its host name, which is GAMES.ZIP where it is alone, and counts as copied; GAMES.ZIP then
// meets that name and is diverted. Each file ends in one place, no failure is reported.
TEST_F(TransferTest, CaseTwinsCopiedToAnotherDrive) {
  test::WriteFile(Path("HOLD/GAMES.ZIP"), "the capitals' file");
  test::WriteFile(Path("HOLD/games.zip"), "twin");
  // The order of the two calls matters. This one puts games.zip into D:\TOSS\, and only then does
  // GAMES.ZIP find its name taken there.
  EXPECT_EQ(Transfer("C:\\HOLD\\", "D:\\TOSS\\", "GAME~464.ZIP", kListing),
            TransferResult::Copied);
  // The destination is on D:, yet the result is SafeMoved and not SafeCopied: what counts for a
  // diversion is the drive of the safe directory, here C: like the origination.
  EXPECT_EQ(Transfer("C:\\HOLD\\", "D:\\TOSS\\", "GAMES.ZIP", kListing),
            TransferResult::SafeMoved);
  EXPECT_EQ(ScreenRows(), Rows({"Copying file to D:\\TOSS\\GAME~464.ZIP",
                                "File exits moving file to C:\\SAFE\\GAMES.ZIP"}));
  // Only the system log adds the host name, and only for the twin, whose 8.3 name differs from the
  // name that the file has on disk.
  EXPECT_EQ(FileLines("SKAV.LOG"),
            (Lines{" 02-12-94 14:05 Op=Copy GAME~464.ZIP to D:\\TOSS\\ (host name: games.zip)",
                   " 02-12-94 14:05 Op=Safe GAMES.ZIP to C:\\SAFE\\"}));
  EXPECT_EQ(test::ListDir(Path("HOLD")), Lines{});
  EXPECT_EQ(test::ListDir(Path("D/TOSS")), Lines{"games.zip"});
  EXPECT_EQ(Content("D/TOSS/games.zip"), "twin");
  EXPECT_EQ(Content("SAFE/GAMES.ZIP"), "the capitals' file");
}

// An 8.3 name can be another file's alias in SAFE_DIR (fsxnet_weekly_nodelist.zip is
// FSXN~476.ZIP there: FNV-1a-32 of its name mod 999, plus 1). A diversion of the real
// FSXN~476.ZIP never clears that file to make room: the diversion fails and both stay.
TEST_F(TransferTest, ADiversionNeverClearsAFileThatOnlySharesTheName) {
  // Both ways into the safe directory are tried, as rename and copy each have to refuse the taken
  // name. Neither log line says "(older copy replaced)", because the file found there is not an
  // older copy of this one.
  const struct {
    const char* commandLine;
    std::string screen;
    std::string systemLog;
    std::string why;
  } routes[] = {
      {"MOV", "File exits moving file to C:\\SAFE\\FSXN~476.ZIP",
       " 02-12-94 14:05 Op=Safe FSXN~476.ZIP to C:\\SAFE\\",
       "File already exists (58) renaming C:\\HOLD\\FSXN~476.ZIP to C:\\SAFE\\FSXN~476.ZIP"},
      {"MOV -K", "File exits copying file to C:\\SAFE\\FSXN~476.ZIP",
       "02-12-94 14:05 Op=Safe FSXN~476.ZIP to C:\\SAFE\\",
       "File already exists (58) copying C:\\HOLD\\FSXN~476.ZIP to C:\\SAFE\\FSXN~476.ZIP"},
  };
  for (const auto& route : routes) {
    SCOPED_TRACE(route.commandLine);
    Fresh();
    test::Switches() = ParseCommandLine(route.commandLine);
    test::WriteFile(Path("HOLD/FSXN~476.ZIP"), "incoming");
    // Needed to force the diversion; with the name free in TOSS the safe directory would not come
    // into play.
    test::WriteFile(Path("TOSS/FSXN~476.ZIP"), "already there");
    test::WriteFile(Path("SAFE/fsxnet_weekly_nodelist.zip"), "another file");
    EXPECT_EQ(Transfer("C:\\HOLD\\", "C:\\TOSS\\", "FSXN~476.ZIP", kListing),
              TransferResult::Failed);
    std::string failure = "FSXN~476.ZIP stays in C:\\HOLD\\: " + route.why;
    EXPECT_EQ(ScreenRows(), Rows({route.screen, failure}));
    EXPECT_EQ(FileLines("SKAV.LOG"),
              (Lines{route.systemLog, " 02-12-94 14:05 Op=Fail " + failure}));
    EXPECT_EQ(FileLines("IDX/S-ALARM.MSG"), Lines{});
    // The listing shows the host names, so it would also reveal a second file placed beside the
    // long-named one.
    EXPECT_EQ(test::ListDir(Path("SAFE")), Lines{"fsxnet_weekly_nodelist.zip"});
    EXPECT_EQ(Content("SAFE/fsxnet_weekly_nodelist.zip"), "another file");
    EXPECT_EQ(Content("HOLD/FSXN~476.ZIP"), "incoming");
  }
}

// No file is put into HOLD, so the rename fails with "File not found". Row 1 then holds the
// announcement in the usual grey and row 2 the failure.
TEST_F(TransferTest, FailureLineIsYellow) {
  Transfer("C:\\HOLD\\", "C:\\TOSS\\", "NODELIST.A45", kListing);
  EXPECT_EQ(platform::ScreenColour(1, 1), platform::kGrey);
  EXPECT_EQ(platform::ScreenColour(2, 1), platform::kYellow);
}

}  // namespace
}  // namespace skav
