// SPDX-License-Identifier: GPL-2.0-or-later
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "dup/dup_fixture.h"
#include "platform/testing.h"
#include "support/power_cut.h"

namespace skav {
namespace {

using test::ListingLine;
using test::RecordOn;

class CheckFileTest : public test::DupTest {
 protected:
  void SetUp() override {
    DupTest::SetUp();
    // D: is a directory inside the scratch directory, which gives the tests the copy route without
    // a second real disk.
    InitWith({"SKAV_CLOCK=02-12-1994 14:05:09", "SKAV_DRIVE_D=" + Path("D")});
    test::MakeDirs(Path("D/HOLD"));
  }

  // The kept records of earlier runs, as PrepareIndex leaves them.
  void Keep(const std::vector<std::string>& records) {
    for (const std::string& record : records) AddKeptRecord(run.kept, record);
  }

  // Checks one file as the pass does, with the screen cleared before, and ends the group.
  void Check(const std::string& line) {
    platform::ClearScreen();
    CheckFile(run, line);
    EndCheckGroup(run);
  }

  // A DOS path of drive C (the root) or D as the log names it, with the host path tried.
  std::string Logged(const std::string& dos) const {
    std::string relative = dos.substr(3);
    for (char& c : relative)
      if (c == '\\') c = '/';
    return dos + " (host path " + Path((dos[0] == 'D' ? "D/" : "") + relative) + ")";
  }

  // A missing index file counts as no records, so a test can compare with an empty list whether or
  // not the file was ever created.
  std::vector<std::string> IndexLines() {
    return test::Exists(Path("IDX/SKAV.IDX")) ? FileLines("IDX/SKAV.IDX")
                                              : std::vector<std::string>{};
  }
};

// Every failed rename, copy or delete: shown and logged with its reason, the file left where it
// was, and no index record, so that the next run looks at it again.
TEST_F(CheckFileTest, AFailedOperationLeavesTheFileAndWritesNoRecord) {
  struct Case {
    const char* what;
    std::string name;
    std::string holdDir;
    std::string safeDir;
    bool known;           // the kept records have the name with another size: Changed
    std::string message;  // the file's own line from column 15
    std::string failure;  // the failure line from column 15
    std::string logged;   // the failure's log line
  };
  const Case cases[] = {
      {"the file went meanwhile", "GONE.ZIP", "C:\\HOLD\\", "C:\\SAFE\\", false,
       "+ Moving file to C:\\HOLD\\GONE.ZIP", "* Not moved: File not found (53)",
       "  * Not moved: File not found (53) renaming " + Logged("C:\\IN\\GONE.ZIP") + " to " +
           Logged("C:\\HOLD\\GONE.ZIP")},
      {"a directory of that name in the hold directory", "BLOCKED.ZIP", "C:\\HOLD\\", "C:\\SAFE\\",
       false, "+ Moving file to C:\\HOLD\\BLOCKED.ZIP", "* Not moved: File already exists (58)",
       "  * Not moved: File already exists (58) renaming " + Logged("C:\\IN\\BLOCKED.ZIP") +
           " to " + Logged("C:\\HOLD\\BLOCKED.ZIP")},
      {"a copy onto a directory of that name", "BLOCKED.ZIP", "D:\\HOLD\\", "C:\\SAFE\\", false,
       "+ Copying file to D:\\HOLD\\BLOCKED.ZIP", "* Not copied: File already exists (58)",
       "  * Not copied: File already exists (58) at " + Logged("D:\\HOLD\\BLOCKED.ZIP")},
      {"no safe directory configured", "INFO.TXT", "C:\\HOLD\\", "", true,
       "? Changed file to INFO.TXT", "* Not moved: no SAFE_DIR= line",
       "  * Not moved: no SAFE_DIR= line in the configuration"},
      {"the safe directory is the inbound directory", "INFO.TXT", "C:\\HOLD\\", "C:\\IN\\", true,
       "? Changed file to C:\\IN\\INFO.TXT", "* Not moved: SAFE_DIR is the inbound directory",
       "  * Not moved: SAFE_DIR is the inbound directory C:\\IN\\"},
      {"a read-only older copy in the safe directory", "OLD.TXT", "C:\\HOLD\\", "C:\\SAFE\\", true,
       "? Changed file to C:\\SAFE\\OLD.TXT", "* Not moved: Path/File access error (75)",
       "  * Not moved: Path/File access error (75) deleting " + Logged("C:\\SAFE\\OLD.TXT")},
  };
  test::WriteFile(Path("SAFE/OLD.TXT"), "older");
  test::MakeReadOnly(Path("SAFE/OLD.TXT"));
  test::MakeDirs(Path("HOLD/BLOCKED.ZIP"));
  test::MakeDirs(Path("D/HOLD/BLOCKED.ZIP"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::Settings().HOLD_DIR = c.holdDir;
    test::Settings().SAFE_DIR = c.safeDir;
    run.kept = KeptRecords{};
    if (c.known) Keep({RecordOn(ListingLine(c.name, "999"), "02-10-94")});
    if (c.name != "GONE.ZIP") test::WriteFile(Path("IN/" + c.name), "incoming");
    size_t logged = LogLines().size();
    Check(ListingLine(c.name, "8"));
    std::string name = c.name + std::string(14 - c.name.size(), ' ');
    EXPECT_EQ(Rows(1, 3), (std::vector<std::string>{name + c.message, name + c.failure, ""}));
    std::vector<std::string> log = LogLines();
    ASSERT_EQ(log.size(), logged + 2);
    EXPECT_EQ(log[logged], "  " + c.message);  // a read-only older copy is not replaced
    EXPECT_EQ(log[logged + 1], c.logged);
    if (c.name != "GONE.ZIP") {
      EXPECT_EQ(test::ReadFile(Path("IN/" + c.name)), "incoming");
    }
    EXPECT_EQ(IndexLines(), std::vector<std::string>{});
    EXPECT_FALSE(test::Exists(Path("IDX/S-ALARM.MSG")));
  }
  EXPECT_EQ(test::ReadFile(Path("SAFE/OLD.TXT")), "older");
}

// A listed file that another process replaced by a FIFO, a directory or a link before its turn
// is refused on either route (never opened, waited on or followed), reported, and not recorded;
// the pass goes on.
TEST_F(CheckFileTest, AListedFileThatIsNoLongerARegularFileStays) {
  test::WriteFile(Path("SECRET"), "secret");
  const struct {
    const char* what;
    std::function<void(const std::string&)> plant;
  } kinds[] = {
      {"a FIFO", [](const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0644), 0); }},
      {"a directory", [](const std::string& at) { test::MakeDirs(at); }},
      {"a link", [this](const std::string& at) {
         std::filesystem::create_symlink(Path("SECRET"), at);
       }},
  };
  const struct {
    std::string holdDir;
    std::string line;
    std::string logged;
  } routes[] = {
      {"C:\\HOLD\\", "NODELIST.A45  * Not moved: Path/File access error (75)",
       "  * Not moved: Path/File access error (75) renaming " + Logged("C:\\IN\\NODELIST.A45") +
           " to " + Logged("C:\\HOLD\\NODELIST.A45")},
      {"D:\\HOLD\\", "NODELIST.A45  * Not copied: Path/File access error (75)",
       "  * Not copied: Path/File access error (75) at " + Logged("D:\\HOLD\\NODELIST.A45")},
  };
  for (const auto& kind : kinds) {
    for (const auto& route : routes) {
      SCOPED_TRACE(std::string(kind.what) + " " + route.holdDir);
      std::filesystem::remove_all(Path("IN/NODELIST.A45"));
      kind.plant(Path("IN/NODELIST.A45"));
      test::Settings().HOLD_DIR = route.holdDir;
      size_t logged = LogLines().size();
      Check(ListingLine("NODELIST.A45", "8"));
      EXPECT_EQ(platform::ScreenRow(2), route.line);
      std::vector<std::string> log = LogLines();
      ASSERT_EQ(log.size(), logged + 2);
      EXPECT_EQ(log[logged + 1], route.logged);
      EXPECT_EQ(test::ListDir(Path("HOLD")), std::vector<std::string>{});
      EXPECT_EQ(test::ListDir(Path("D/HOLD")), std::vector<std::string>{});
      EXPECT_EQ(IndexLines(), std::vector<std::string>{});
    }
  }
  EXPECT_EQ(test::ReadFile(Path("SECRET")), "secret");
}

// A copy that fails names its cause, as the failure line does, and keeps its source.
TEST_F(CheckFileTest, ACopyThatDidNotArriveKeepsItsSourceAndNamesTheCause) {
  test::Settings().HOLD_DIR = "D:\\HOLD\\";
  using platform::Change;
  const struct {
    const char* what;
    std::optional<platform::FaultRule> fault;  // none: the source went meanwhile
    const char* reason;
  } cases[] = {
      // A copy begins with its scratch file in the destination's directory.
      {"no room for the scratch file",
       platform::FaultRule{Change::Create, "D:\\HOLD\\", 1, platform::kDiskFull},
       "Disk full (61)"},
      {"the disk fills up during the copy",
       platform::FaultRule{Change::Write, "D:\\HOLD\\", 1, platform::kDiskFull},
       "Disk full (61)"},
      {"the destination refuses it",
       platform::FaultRule{Change::Create, "D:\\HOLD\\", 1, platform::kPermissionDenied},
       "Permission denied (70)"},
      {"the source went meanwhile", std::nullopt, "File not found (53)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ClearScreen();
    if (c.fault) {
      test::WriteFile(Path("IN/NODELIST.A45"), "nodelist");
      platform::SetFaultRule(*c.fault);
    } else {
      platform::ClearFaultRule();
    }
    size_t logged = LogLines().size();
    Check(ListingLine("NODELIST.A45", "8"));
    EXPECT_EQ(platform::ScreenRow(2), std::string("NODELIST.A45  * Not copied: ") + c.reason);
    std::vector<std::string> log = LogLines();
    ASSERT_EQ(log.size(), logged + 2);
    EXPECT_EQ(log[logged + 1],
              std::string("  * Not copied: ") + c.reason + " at " +
                  Logged("D:\\HOLD\\NODELIST.A45"));
    if (c.fault) {
      EXPECT_EQ(test::ReadFile(Path("IN/NODELIST.A45")), "nodelist");
    }
    EXPECT_EQ(test::ListDir(Path("D/HOLD")), std::vector<std::string>{});  // no scratch stays
    EXPECT_EQ(IndexLines(), std::vector<std::string>{});
    std::filesystem::remove(Path("IN/NODELIST.A45"));
  }
}

// A copy whose source cannot be deleted is taken back, so that the file is in one place, and no
// record is written: a read-only source is refused before anything is copied, and one whose
// delete fails otherwise has its copy deleted again. The older copy in the safe directory is
// replaced only by a whole copy, so a refused source leaves it as it was.
TEST_F(CheckFileTest, ASourceThatCannotBeDeletedAfterItsCopyLeavesNoCopy) {
  test::Settings().HOLD_DIR = "D:\\HOLD\\";
  test::Settings().SAFE_DIR = "D:\\SAFE\\";
  test::MakeDirs(Path("D/SAFE"));
  std::string changed = ListingLine("FILES.ZIP", "5");
  const struct {
    const char* what;
    bool readOnly;
    const char* reason;
    bool kept;  // a record of FILES.ZIP in another size: the file is a changed one
    const char* copyLine;
  } cases[] = {
      {"read-only, new", true, "Path/File access error (75)", false,
       "FILES.ZIP     + Copying file to D:\\HOLD\\FILES.ZIP"},
      {"delete refused, new", false, "Permission denied (70)", false,
       "FILES.ZIP     + Copying file to D:\\HOLD\\FILES.ZIP"},
      {"read-only, changed", true, "Path/File access error (75)", true,
       "FILES.ZIP     ? Changed file to D:\\SAFE\\FILES.ZIP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteFile(Path("D/SAFE/FILES.ZIP"), "older");
    if (c.kept) Keep({RecordOn(ListingLine("FILES.ZIP", "4"), "02-11-94")});
    test::WriteFile(Path("IN/FILES.ZIP"), "files");
    if (c.readOnly) test::MakeReadOnly(Path("IN/FILES.ZIP"));
    for (int round = 1; round <= 3; ++round) {
      if (!c.readOnly)
        platform::SetFaultRule(platform::FaultRule{platform::Change::Delete, "C:\\IN\\", 1,
                                                   platform::kPermissionDenied});
      Check(changed);
      EXPECT_EQ(Rows(1, 2), (std::vector<std::string>{
                                c.copyLine, std::string("FILES.ZIP     * Not deleted: ") + c.reason}));
      EXPECT_EQ(LogLines().back(),
                std::string("  * Not deleted: ") + c.reason + " deleting " +
                    Logged("C:\\IN\\FILES.ZIP"));
    }
    EXPECT_EQ(test::ListDir(Path("D/HOLD")), std::vector<std::string>{});
    EXPECT_EQ(test::ListDir(Path("D/SAFE")), std::vector<std::string>{"FILES.ZIP"});
    EXPECT_EQ(test::ReadFile(Path("D/SAFE/FILES.ZIP")), "older");
    EXPECT_EQ(test::ReadFile(Path("IN/FILES.ZIP")), "files");
    EXPECT_FALSE(test::Exists(Path("IDX/S-ALARM.MSG")));
    EXPECT_EQ(IndexLines(), std::vector<std::string>{});
    chmod(Path("IN/FILES.ZIP").c_str(), 0644);
    std::filesystem::remove(Path("IN/FILES.ZIP"));
  }
}

// A diversion replaces the older copy in the safe directory only with the whole new file: the
// older copy lies aside under a scratch name meanwhile (the first create and rename into the
// safe directory), and a rename or copy that fails, or a copy that does not get the source
// whole, puts it back; no alarm then.
TEST_F(CheckFileTest, TheOlderSafeCopyGoesOnlyForAWholeCopy) {
  using platform::Change;
  const struct {
    const char* what;
    const char* safe;
    platform::FaultRule fault;
    const char* failure;
    std::string detail;
  } cases[] = {
      {"the older copy cannot be set aside", "D:\\SAFE\\",
       {Change::Create, "D:\\SAFE\\", 1, platform::kDiskFull}, "Not copied: Disk full (61)",
       "setting aside " + Logged("D:\\SAFE\\INFO.TXT")},
      {"no room for the scratch file", "D:\\SAFE\\",
       {Change::Create, "D:\\SAFE\\", 2, platform::kDiskFull}, "Not copied: Disk full (61)",
       "at " + Logged("D:\\SAFE\\INFO.TXT")},
      {"the disk fills up during the copy", "D:\\SAFE\\",
       {Change::Write, "D:\\SAFE\\", 1, platform::kDiskFull}, "Not copied: Disk full (61)",
       "at " + Logged("D:\\SAFE\\INFO.TXT")},
      {"the copy cannot take its place", "D:\\SAFE\\",
       {Change::Rename, "D:\\SAFE\\", 2, platform::kDeviceIoError},
       "Not copied: Device I/O error (57)", "at " + Logged("D:\\SAFE\\INFO.TXT")},
      {"the rename is refused", "C:\\SAFE\\",
       {Change::Rename, "C:\\SAFE\\", 2, platform::kDiskFull}, "Not moved: Disk full (61)",
       "renaming " + Logged("C:\\IN\\INFO.TXT") + " to " + Logged("C:\\SAFE\\INFO.TXT")},
  };
  test::MakeDirs(Path("D/SAFE"));
  Keep({RecordOn(ListingLine("INFO.TXT", "3"), "02-11-94")});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::Settings().SAFE_DIR = c.safe;
    std::string safe = c.safe[0] == 'D' ? "D/SAFE" : "SAFE";
    test::WriteFile(Path(safe + "/INFO.TXT"), "older");
    test::WriteFile(Path("IN/INFO.TXT"), "newer");
    platform::SetFaultRule(c.fault);
    Check(ListingLine("INFO.TXT", "5"));
    EXPECT_EQ(platform::ScreenRow(2), std::string("INFO.TXT      * ") + c.failure);
    EXPECT_EQ(LogLines().back(), std::string("  * ") + c.failure + " " + c.detail);
    EXPECT_EQ(test::ListDir(Path(safe)), std::vector<std::string>{"INFO.TXT"});
    EXPECT_EQ(test::ReadFile(Path(safe + "/INFO.TXT")), "older");
    EXPECT_EQ(test::ReadFile(Path("IN/INFO.TXT")), "newer");
  }
  EXPECT_FALSE(test::Exists(Path("IDX/S-ALARM.MSG")));
  EXPECT_EQ(IndexLines(), std::vector<std::string>{});
  // Without a fault the new file takes the older one's place, under its own name.
  test::WriteFile(Path("SAFE/info.txt"), "older");
  std::filesystem::remove(Path("SAFE/INFO.TXT"));
  Check(ListingLine("INFO.TXT", "5"));
  EXPECT_EQ(test::ListDir(Path("SAFE")), std::vector<std::string>{"INFO.TXT"});
  EXPECT_EQ(test::ReadFile(Path("SAFE/INFO.TXT")), "newer");
  EXPECT_FALSE(test::Exists(Path("IN/INFO.TXT")));
  EXPECT_EQ(IndexLines().size(), 1u);
  test::Settings().SAFE_DIR = "D:\\SAFE\\";

  // A source that changes while it is copied (a procfs file: size 0, text when read), kept by
  // -k: no copy is put in place.
  InitWith({"SKAV_CLOCK=02-12-1994 14:05:09", "SKAV_DRIVE_D=" + Path("D"), "SKAV_DRIVE_P=/proc/self"});
  test::Switches() = ParseCommandLine("DUP -K");
  test::Settings().SATELITE_IN = "P:\\";
  test::WriteFile(Path("D/SAFE/STATUS"), "older");
  Keep({RecordOn(ListingLine("STATUS", "3"), "02-11-94")});
  Check(ListingLine("STATUS", "0"));
  std::string row = platform::ScreenRow(2);
  EXPECT_EQ(row.substr(0, 28), "STATUS        * Not copied: ") << row;
  EXPECT_EQ(row.substr(row.size() - 19), " of 0 bytes arrived") << row;
  EXPECT_EQ(test::ReadFile(Path("D/SAFE/STATUS")), "older");
  EXPECT_EQ(test::ListDir(Path("D/SAFE")), (std::vector<std::string>{"INFO.TXT", "STATUS"}));
}

// Case twins copied to another drive: games.zip (GAME~464.ZIP beside GAMES.ZIP) arrives under
// its host name, GAMES.ZIP there while it is alone, and counts as copied; GAMES.ZIP then meets
// that name and is diverted. Each file ends in one place, with its record.
TEST_F(CheckFileTest, CaseTwinsCopiedToAnotherDrive) {
  test::Settings().HOLD_DIR = "D:\\HOLD\\";
  test::WriteFile(Path("IN/GAMES.ZIP"), "the capitals' file");
  test::WriteFile(Path("IN/games.zip"), "twin");
  Check(ListingLine("GAME~464.ZIP", "4"));
  EXPECT_EQ(Rows(1, 2), (std::vector<std::string>{
                            "GAME~464.ZIP  + Copying file to D:\\HOLD\\GAME~464.ZIP", ""}));
  Check(ListingLine("GAMES.ZIP", "18"));
  EXPECT_EQ(Rows(1, 2), (std::vector<std::string>{
                            "GAMES.ZIP     ! Stopped Overwrite of D:\\HOLD\\GAMES.ZIP", ""}));
  EXPECT_EQ(test::ListDir(Path("IN")), std::vector<std::string>{});
  EXPECT_EQ(test::ListDir(Path("D/HOLD")), std::vector<std::string>{"games.zip"});
  EXPECT_EQ(test::ReadFile(Path("D/HOLD/games.zip")), "twin");
  EXPECT_EQ(test::ReadFile(Path("SAFE/GAMES.ZIP")), "the capitals' file");
  EXPECT_EQ(IndexLines().size(), 2u);
}

// A copy to another drive is synced before its source goes: a power cut that keeps the delete
// (names reach the disk at once) keeps the copy's bytes as well.
TEST_F(CheckFileTest, APowerCutNeverKeepsTheDeleteOfASourceWithoutItsCopy) {
  test::Settings().HOLD_DIR = "D:\\HOLD\\";
  for (bool namesAtOnce : {true, false}) {
    SCOPED_TRACE(namesAtOnce ? "names at once" : "names by directory syncs");
    std::remove(Path("D/HOLD/NEW.ZIP").c_str());
    test::WriteFile(Path("IN/NEW.ZIP"), "new file");
    test::WatchForPowerCut({.namesAtOnce = namesAtOnce, .syncsWork = true});
    Check(ListingLine("NEW.ZIP", "8"));
    test::CutPower();
    test::StopWatchingForPowerCut();
    EXPECT_EQ(test::ReadFile(Path("D/HOLD/NEW.ZIP")), "new file");
    // A delete not yet synced comes back: the next run finds the source its copy's duplicate.
    EXPECT_EQ(test::Exists(Path("IN/NEW.ZIP")), !namesAtOnce);
  }
}

TEST_F(CheckFileTest, ADuplicateThatCannotBeDeletedIsShownAndLogged) {
  std::string line = ListingLine("FILES.ZIP", "5");
  Keep({RecordOn(line, "02-11-94")});
  test::WriteFile(Path("IN/FILES.ZIP"), "files");
  test::MakeReadOnly(Path("IN/FILES.ZIP"));
  Check(line);
  EXPECT_EQ(Rows(1, 2),
            (std::vector<std::string>{"FILES.ZIP     - Deleting duplicate file FILES.ZIP",
                                      "FILES.ZIP     * Not deleted: Path/File access error (75)"}));
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{
                "  - Deleting duplicate file FILES.ZIP",
                "  * Not deleted: Path/File access error (75) deleting " +
                    Logged("C:\\IN\\FILES.ZIP")}));
  EXPECT_EQ(run.counts.Duplicated, 1);
}

TEST_F(CheckFileTest, OnlyTheSwitchKeepsSources) {
  // "-K" inside another argument is no -k: the copied source is deleted.
  test::Switches() = ParseCommandLine("DUP -OC:\\IN-KEEP\\");
  test::Settings().HOLD_DIR = "D:\\HOLD\\";
  test::WriteFile(Path("IN/NEW.ZIP"), "new");
  Check(ListingLine("NEW.ZIP", "3"));
  EXPECT_EQ(test::ReadFile(Path("D/HOLD/NEW.ZIP")), "new");
  EXPECT_FALSE(test::Exists(Path("IN/NEW.ZIP")));
  EXPECT_EQ(IndexLines().size(), 1u);

  test::Switches() = ParseCommandLine("DUP -K");
  test::WriteFile(Path("IN/KEPT.ZIP"), "kept");
  Check(ListingLine("KEPT.ZIP", "4"));
  EXPECT_EQ(test::ReadFile(Path("D/HOLD/KEPT.ZIP")), "kept");
  EXPECT_EQ(test::ReadFile(Path("IN/KEPT.ZIP")), "kept");
  EXPECT_EQ(IndexLines().size(), 2u);
}

class DupPassTest : public test::DupTest {};

TEST_F(DupPassTest, FileSpecAndTheRefusedTic) {
  const std::pair<const char*, const char*> cases[] = {
      {"DUP", "*.*"},       {"DUP -F*.ZIP", "*.ZIP"}, {"DUP -F*.TIC -K", "*.TIC"},
      {"DUP -FTIC", "*.*"}, {"DUP -F", ""},
  };
  for (const auto& [commandLine, pattern] : cases) {
    test::Switches() = ParseCommandLine(commandLine);
    platform::ClearScreen();
    int beeps = platform::ScreenBeeps();
    long pauses = platform::host.pauses;
    EXPECT_EQ(ChooseFileSpec(), pattern) << commandLine;
    bool refused = std::string(commandLine) == "DUP -FTIC";
    EXPECT_EQ(platform::ScreenBeeps() - beeps, refused ? 1 : 0);
    EXPECT_EQ(platform::host.pauses - pauses, refused ? 1 : 0);
    EXPECT_EQ(Rows(1, 5), refused ? (std::vector<std::string>{
                                        "", "FileSpec -fTIC not allowed during DUP function.",
                                        "Will use default FileSpec of *.*", "", ""})
                                  : std::vector<std::string>(5));
  }
}

TEST_F(DupPassTest, MovesDisabledByAnyOfThreeConditions) {
  struct Case {
    const char* in;
    const char* hold;
    const char* toss;
    bool disabled;
  };
  const Case cases[] = {
      {"C:\\IN\\", "\\", "", true},
      {"C:\\IN\\", "\\", "C:\\TOSS\\", false},
      {"C:\\IN\\", "C:\\IN\\", "C:\\T\\", true},
      {"C:\\IN\\", "C:\\H\\", "C:\\IN\\", true},
      {"C:\\IN\\", "C:\\H\\", "", false},
      {"C:\\IN\\", "c:\\in\\", "", false},
  };
  for (const Case& c : cases) {
    test::Settings().SATELITE_IN = c.in;
    test::Settings().HOLD_DIR = c.hold;
    test::Settings().TOSS_DIR = c.toss;
    EXPECT_EQ(MovesAreDisabled(), c.disabled) << c.hold << " " << c.toss;
  }
}

}  // namespace
}  // namespace skav
