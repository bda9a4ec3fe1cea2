// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/own_files.h"

#include <unistd.h>

#include "services/arrival.h"
#include "support/run_state.h"

namespace skav {
namespace {

class OwnFilesTest : public test::RunStateTest {
 protected:
  // The places spell their directories in several ways, as a configuration may.
  const RunPlaces places = [] {
    RunPlaces p;
    p.configPath = "SKAV.CFG";  // the current directory, the root of drive C
    p.indexFile = "c:\\idx\\skav.idx";
    p.index = "C:\\IDX\\";
    p.systemLog = "\\LOGS\\SKAV.LOG";
    p.sem = "";
    return p;
  }();
  void SetUp() override {
    RunStateTest::SetUp();
    for (const char* dir : {"IN", "IDX", "LOGS"}) test::MakeDirs(Path(dir));
    test::WriteFile(Path("SKAV.CFG"), "configuration");
    test::WriteFile(Path("IDX/SKAV.IDX"), "");
    test::WriteFile(Path("IDX/S-ALARM.MSG"), "");
    test::WriteFile(Path("IDX/OTHER.ZIP"), "an inbound file");
    test::WriteFile(Path("LOGS/skav.log"), "");
    test::WriteFile(Path("IN/SKAV.CFG"), "another file of that name");
    EXPECT_EQ(link(Path("SKAV.CFG").c_str(), Path("IN/COPY.CFG").c_str()), 0);
  }
};

TEST_F(OwnFilesTest, ByNameInTheirDirectoryOrAsTheSameFile) {
  const struct {
    std::string directory;
    const char* name;
    const char* what;
  } cases[] = {
      {"", "SKAV.CFG", "configuration file"},
      {"C:\\", "SKAV.CFG", "configuration file"},
      {"", "SKAV.BSY", "busy semaphore"},  // not there yet: by its name
      {"", "OTHER.ZIP", ""},
      {"IDX/", "SKAV.IDX", "duplicate index"},  // relative, with the host's separator
      {"C:\\IDX\\", "S-ALARM.MSG", "safe-directory alarm"},
      {"C:\\IDX\\", "STIC.MSG", "posting message"},
      {"C:\\IDX\\", "OTHER.ZIP", ""},
      {"c:\\logs\\", "SKAV.LOG", "system log"},  // the host name is in lower case
      {"C:\\IN\\", "COPY.CFG", "configuration file"},  // a hard link
      {"C:\\IN\\", "SKAV.CFG", ""},  // the same name in another directory
      {"C:\\IN\\", "SKAV.BSY", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directory + c.name);
    std::vector<OwnFile> own = FindOwnFiles(places, c.directory);
    EXPECT_EQ(OwnFileWhat(own, c.directory, c.name), c.what);
    // The pass's test looks at the file once, for this and for its arrival.
    std::string why = WhyLeftAlone(own, c.directory, c.name, {0});
    EXPECT_EQ(why, *c.what ? OwnFileText(c.name, c.what) : "");
  }
}

// The program's own log is open for writing, by the program itself: it is its own file, not
// one still arriving.
TEST_F(OwnFilesTest, AnOpenLogOfTheRunIsItsOwnFile) {
  platform::TextFile log;
  ASSERT_EQ(platform::CodeOf(platform::OpenForAppending(log, "C:\\LOGS\\SKAV.LOG")), platform::kOk);
  std::vector<OwnFile> own = FindOwnFiles(places, "C:\\LOGS\\");
  EXPECT_EQ(WhyLeftAlone(own, "C:\\LOGS\\", "SKAV.LOG", {10}),
            "SKAV.LOG is SKAV's own system log");
  test::WriteFile(Path("LOGS/NEW.ZIP"), "just written");
  std::string fresh = WhyLeftAlone(own, "C:\\LOGS\\", "NEW.ZIP", {3600});
  EXPECT_EQ(fresh.rfind("NEW.ZIP still arriving (changed ", 0), 0u) << fresh;
  platform::Close(log);
}

TEST(OwnFileText, NameAndWhat) {
  EXPECT_EQ(OwnFileText("SKAV.CFG", "configuration file"),
            "SKAV.CFG is SKAV's own configuration file");
}

}  // namespace
}  // namespace skav
