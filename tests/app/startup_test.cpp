// SPDX-License-Identifier: GPL-2.0-or-later
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app/app_internal.h"
#include "config/config.h"
#include "platform/testing.h"
#include "support/fresh_run.h"
#include "support/run_state.h"

namespace skav {
namespace {

using test::Exists;

class StartUpTest : public test::RunStateTest {};

TEST_F(StartUpTest, EnvironmentScan) {
  const struct {
    std::vector<std::string> entries;
    const char* directory;
    const char* dirCmd;
  } cases[] = {
      {{"PATH=/bin", "SKAV=C:\\A", "DIRCMD=/o/p"}, "C:\\A", "/o/p"},
      {{"SKAV=C:\\A", "SKAV=C:\\B"}, "C:\\B", ""},  // a later entry replaces
      {{"SKAV=C:\\A", "", "SKAV=C:\\B", "DIRCMD=/w"}, "C:\\A", ""},  // the walk ends at ""
      {{"skav=C:\\A", "Dircmd=/w", "SKAVX=C:\\X", "SKAV_DRIVE_C=/srv"}, "", ""},
      {{"SKAV=", "DIRCMD="}, "", ""},
      {{"SKAV==C:\\A"}, "=C:\\A", ""},
  };
  for (const auto& c : cases) {
    test::FreshRun();
    EXPECT_EQ(ScanEnvironment(c.entries), c.directory);
    EXPECT_EQ(test::Settings().SavedDirCmd, c.dirCmd);
  }
}

TEST_F(StartUpTest, ConfigurationPathFromEnvironmentAndSwitch) {
  const struct {
    const char* directory;
    const char* tail;
    const char* path;
  } cases[] = {
      {" c:\\skav ", "DUP", "C:\\SKAV\\SKAV.CFG"},
      {"C:\\SKAV\\", "DUP", "C:\\SKAV\\SKAV.CFG"},
      {"/srv/bbs", "DUP", "/SRV/BBS/SKAV.CFG"},  // a host path keeps "/"
      {"   ", "DUP", ""},
      {"", "DUP", ""},
      {"C:\\SKAV", "DUP -cD:\\ALT\\MY.CFG", "D:\\ALT\\MY.CFG"},  // the switch wins
      {"", "mov -cmy.cfg -k", "MY.CFG"},                         // taken whole
      {"C:\\SKAV", "DUP -c -k", ""},                             // no value: no path
      {"C:\\SKAV", "DUP -c", ""},
  };
  for (const auto& c : cases) {
    ReadCommandLine(c.tail);
    EXPECT_EQ(ConfigPathFromSwitch(ConfigPathFromEnvironment(c.directory)), c.path)
        << c.directory << " " << c.tail;
  }
}

TEST_F(StartUpTest, DirLayoutFromVerAndTheSwitch) {
  const struct {
    const char* version;  // what VER writes between its empty lines
    const char* tail;
    const char* layout;
  } cases[] = {
      {"MS-DOS Version 6.20", "DUP", "M62"},
      {"MS-DOS Version 6.22", "DUP", ""},
      {"MS-DOS Version 6.22", "DUP -dosM62", "M62"},
      {"MS-DOS Version 6.22", "DUP -dosm6", "M6"},     // fewer characters at the line end
      {"MS-DOS Version 6.22", "DUP -dos", ""},
      {"MS-DOS Version 6.22", "DUP -dosM50 -k", "M50"},
      {"MS-DOS Version 6.20", "DUP -dosM50", "M62"},  // ignored when VER knows the DOS
      {"ms-dos version 3.30", "DUP", "M30"},           // lines are upper-cased
      {"MS-DOS Version 5.00", "DUP", "M50"},
      {"IBM Personal Computer DOS Version  3.30", "DUP", "M30"},
      {"IBM Personal Computer DOS Version 3.30", "DUP", ""},  // one blank only
      {"IBM DOS Version 6.1", "DUP", "M50"},
      {"4DOS 4.02\nMS-DOS Version 5.00", "DUP", "M50"},  // the last match wins
      {"MS-DOS Version 5.00\n4DOS 4.02", "DUP", "450"},
      {"4DOS 5.5 under MS-DOS Version 3.31", "DUP", "450"},  // later rows win in one line
  };
  for (const auto& c : cases) {
    InitWith({std::string("SKAV_DOSVER=") + c.version});
    ReadCommandLine(c.tail);
    DetectDirLayout();
    ApplyDosSwitch();
    EXPECT_EQ(test::Settings().DirLayout, c.layout) << c.version << " " << c.tail;
    EXPECT_FALSE(Exists(Path("SKAV.TMP")));
  }
}

// Another run started at the same moment has its own VER output: whatever SKAV.TMP is in the
// current directory (another run's file, a directory, a link) is neither read nor touched, and
// no scratch file stays.
TEST_F(StartUpTest, VerOutputIsTheRunsOwn) {
  InitWith({"SKAV_DOSVER=MS-DOS Version 5.00"});
  test::WriteFile(Path("OTHER"), "4DOS 4.02\r\n");
  const struct {
    const char* what;
    std::function<void()> plant;
  } cases[] = {
      {"another run's output", [&] { test::WriteFile(Path("SKAV.TMP"), "4DOS 4.02\r\n"); }},
      {"a directory", [&] { test::MakeDirs(Path("SKAV.TMP")); }},
      {"a link", [&] { ASSERT_EQ(symlink(Path("OTHER").c_str(), Path("SKAV.TMP").c_str()), 0); }},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(Path("SKAV.TMP"));
    c.plant();
    DetectDirLayout();
    EXPECT_EQ(test::Settings().DirLayout, "M50") << c.what;
    EXPECT_EQ(test::ListDir(scratch.root), (std::vector<std::string>{"OTHER", "SKAV.TMP"}))
        << c.what;
  }
  EXPECT_EQ(test::ReadFile(Path("OTHER")), "4DOS 4.02\r\n");
}

TEST_F(StartUpTest, ScratchFileThatCannotBeDeletedIsAFailure) {
  // VER writes three lines into a scratch file of the current directory; then it is deleted.
  platform::SetFaultRule(
      platform::FaultRule{platform::Change::Delete, "", 1, platform::kDeviceIoError});
  try {
    DetectDirLayout();
    ADD_FAILURE() << "no failure";
  } catch (const platform::Failure& f) {
    EXPECT_EQ(platform::FailureLine(f), "SKAV: Device I/O error (57) deleting SKAV.TMP");
  }
}

TEST_F(StartUpTest, DirCmdSetAsideAndPutBack) {
  setenv("DIRCMD", "/o/p", 1);
  test::Settings().SavedDirCmd = "/o/p";
  SetAsideDirCmd();
  EXPECT_EQ(test::Settings().SavedDirCmd, "/O/P");
  std::string value;
  EXPECT_FALSE(platform::ChildVariable("DIRCMD", value));
  unsetenv("DIRCMD");
}

}  // namespace
}  // namespace skav
