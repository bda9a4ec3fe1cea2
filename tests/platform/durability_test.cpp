#include <sys/stat.h>

#include <string>

#include "platform/host_layers.h"
#include "platform/platform.h"
#include "support/power_cut.h"
#include "support/support.h"

namespace skav::platform {
namespace {

using test::ReadFile;
using test::WriteFile;

// The syncs that reach the host: of files and of directories.
struct Syncs {
  int files = 0;
  int directories = 0;
};
Syncs syncs;

int CountSync(const HostCalls& c, int fd) {
  struct stat st;
  if (c.below->fstat(*c.below, fd, &st) == 0) ++(S_ISDIR(st.st_mode) ? syncs.directories : syncs.files);
  return c.below->fsync(*c.below, fd);
}

class DurabilityTest : public test::PlatformTest {
 protected:
  void SetUp() override {
    test::PlatformTest::SetUp();
    counting = PassingOn(PosixCalls(), nullptr);
    counting.fsync = CountSync;
    counting.fdatasync = CountSync;
    StackHostCalls(counting);
    syncs = {};
  }
  void TearDown() override {
    StackHostCalls(PosixCalls());
    test::PlatformTest::TearDown();
  }
  HostCalls counting;
};

// However many files a run moves and lines it logs, each file it wrote and each directory whose
// names it changed is synced once, the files first.
TEST_F(DurabilityTest, ARunSyncsWhatItChangedOnceEach) {
  for (int files : {2, 20}) {
    SCOPED_TRACE(files);
    for (const char* dir : {"IN", "OUT"}) test::MakeDirs(Path(dir));
    for (int i = 0; i < files; ++i) WriteFile(Path("IN/F" + std::to_string(i)), "x");
    syncs = {};
    TextFile log;
    ASSERT_EQ(OpenForAppending(log, "LOG.TXT"), kOk);
    for (int i = 0; i < files; ++i) {
      std::string name = "F" + std::to_string(i);
      ASSERT_EQ(RenameFile("IN\\" + name, "OUT\\" + name), kOk);
      ASSERT_EQ(WriteLine(log, "moved " + name), kOk);
    }
    ASSERT_EQ(Close(log), kOk);
    EXPECT_EQ(syncs.files + syncs.directories, 0);  // nothing synced on the way
    EXPECT_EQ(SyncChanges().code, kOk);
    EXPECT_EQ(syncs.files, 1);        // LOG.TXT
    EXPECT_EQ(syncs.directories, 3);  // IN, OUT, and the one LOG.TXT was created in
    EXPECT_EQ(SyncChanges().code, kOk);
    EXPECT_EQ(syncs.files + syncs.directories, 4);  // nothing left to sync
    std::remove(Path("LOG.TXT").c_str());
    for (int i = 0; i < files; ++i) std::remove(Path("OUT/F" + std::to_string(i)).c_str());
  }
}

// A file put in place by CommitFile survives a power cut whole, under either rule for names;
// by ReplaceFile, on a file system that commits names first, it comes back empty.
TEST_F(DurabilityTest, ACommittedFileSurvivesAPowerCut) {
  for (bool namesAtOnce : {true, false}) {
    for (bool committed : {true, false}) {
      SCOPED_TRACE(std::string(namesAtOnce ? "names at once" : "names by syncs") +
                   (committed ? ", committed" : ", replaced"));
      WriteFile(Path("DATA.TXT"), "old\r\n");
      test::WatchForPowerCut({.namesAtOnce = namesAtOnce, .syncsWork = true});
      TextFile out;
      std::string written;
      ASSERT_EQ(OpenScratchFile(out, "DATA.TXT", written), kOk);
      ASSERT_EQ(WriteLine(out, "new"), kOk);
      ASSERT_EQ(Close(out), kOk);
      ASSERT_EQ(committed ? CommitFile(written, "DATA.TXT") : ReplaceFile(written, "DATA.TXT"), kOk);
      test::CutPower();
      test::StopWatchingForPowerCut();
      StackHostCalls(counting);
      std::string expected = committed ? "new\r\n" : namesAtOnce ? "" : "old\r\n";
      EXPECT_EQ(ReadFile(Path("DATA.TXT")), expected);
      EXPECT_EQ(test::ListDir(Path(".")), std::vector<std::string>{"DATA.TXT"});
    }
  }
}

// A copy is synced, with its name, before anything else happens: a move across drives never
// loses its file to a power cut that keeps the source's delete.
TEST_F(DurabilityTest, ACopyIsOnTheDiskBeforeItsSourceGoes) {
  test::MakeDirs(Path("OUT"));
  WriteFile(Path("SRC.TXT"), "payload");
  syncs = {};
  ASSERT_EQ(CopyFile("SRC.TXT", "OUT\\COPY.TXT"), kOk);
  EXPECT_EQ(syncs.files, 1);
  EXPECT_EQ(syncs.directories, 1);
  test::WatchForPowerCut({.namesAtOnce = true, .syncsWork = true});
  ASSERT_EQ(CopyFile("SRC.TXT", "OUT\\AGAIN.TXT"), kOk);
  ASSERT_EQ(DeleteFile("SRC.TXT"), kOk);
  test::CutPower();
  test::StopWatchingForPowerCut();
  EXPECT_EQ(ReadFile(Path("OUT/AGAIN.TXT")), "payload");
}

}  // namespace
}  // namespace skav::platform
