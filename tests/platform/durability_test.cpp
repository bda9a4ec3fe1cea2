// SPDX-License-Identifier: GPL-2.0-or-later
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

// The syncs that reach the host: of files, of directories and of whole file systems.
struct Syncs {
  int files = 0;
  int directories = 0;
  int fileSystems = 0;
};
Syncs syncs;

int CountSync(const HostCalls& c, int fd) {
  struct stat st;
  if (c.below->fstat(*c.below, fd, &st) == 0) ++(S_ISDIR(st.st_mode) ? syncs.directories : syncs.files);
  return c.below->fsync(*c.below, fd);
}

int CountFileSystemSync(const HostCalls& c, int fd) {
  ++syncs.fileSystems;
  return c.below->syncfs(*c.below, fd);
}

class DurabilityTest : public test::PlatformTest {
 protected:
  void SetUp() override {
    test::PlatformTest::SetUp();
    counting = PassingOn(PosixCalls(), nullptr);
    counting.fsync = CountSync;
    counting.fdatasync = CountSync;
    counting.syncfs = CountFileSystemSync;
    StackHostCalls(counting);
    syncs = {};
  }
  void TearDown() override {
    StackHostCalls(PosixCalls());
    test::PlatformTest::TearDown();
  }
  HostCalls counting;
};

// However many files a run moves and lines it logs, it syncs once at its end: the one file system
// that holds what it changed.
TEST_F(DurabilityTest, ARunSyncsWhatItChangedOnceEach) {
  for (int files : {2, 20}) {
    SCOPED_TRACE(files);
    for (const char* dir : {"IN", "OUT"}) test::MakeDirs(Path(dir));
    for (int i = 0; i < files; ++i) WriteFile(Path("IN/F" + std::to_string(i)), "x");
    syncs = {};
    TextFile log;
    ASSERT_EQ(CodeOf(OpenForAppending(log, "LOG.TXT")), kOk);
    for (int i = 0; i < files; ++i) {
      std::string name = "F" + std::to_string(i);
      ASSERT_EQ(CodeOf(RenameFile("IN\\" + name, "OUT\\" + name)), kOk);
      ASSERT_EQ(CodeOf(WriteLine(log, "moved " + name)), kOk);
    }
    ASSERT_EQ(CodeOf(Close(log)), kOk);
    EXPECT_EQ(syncs.files + syncs.directories + syncs.fileSystems, 0);  // none on the way
    EXPECT_FALSE(SyncChanges());
    EXPECT_EQ(syncs.fileSystems, 1);
    EXPECT_EQ(syncs.files + syncs.directories, 0);
    EXPECT_FALSE(SyncChanges());
    EXPECT_EQ(syncs.fileSystems, 1);  // nothing left to sync
    std::remove(Path("LOG.TXT").c_str());
    for (int i = 0; i < files; ++i) std::remove(Path("OUT/F" + std::to_string(i)).c_str());
  }
}

// SKAV_SYNC=0 (a disk whose cache survives a power cut): no sync reaches the host.
TEST_F(DurabilityTest, SyncsCanBeTurnedOff) {
  InitWith({"SKAV_SYNC=0"});  // over the counting layer, which stays the base
  WriteFile(Path("DATA.TXT"), "old\r\n");
  TextFile out;
  std::string written;
  ASSERT_EQ(CodeOf(OpenScratchFile(out, "DATA.TXT", written)), kOk);
  ASSERT_EQ(CodeOf(WriteLine(out, "new")), kOk);
  ASSERT_EQ(CodeOf(Close(out)), kOk);
  ASSERT_EQ(CodeOf(CommitFile(written, "DATA.TXT")), kOk);
  EXPECT_FALSE(SyncChanges());
  EXPECT_EQ(syncs.files + syncs.directories + syncs.fileSystems, 0);
  EXPECT_EQ(ReadFile(Path("DATA.TXT")), "new\r\n");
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
      ASSERT_EQ(CodeOf(OpenScratchFile(out, "DATA.TXT", written)), kOk);
      ASSERT_EQ(CodeOf(WriteLine(out, "new")), kOk);
      ASSERT_EQ(CodeOf(Close(out)), kOk);
      ASSERT_EQ(CodeOf(committed ? CommitFile(written, "DATA.TXT") : ReplaceFile(written, "DATA.TXT")),
                kOk);
      test::CutPower();
      test::StopWatchingForPowerCut();
      StackHostCalls(counting);
      std::string expected = committed ? "new\r\n" : namesAtOnce ? "" : "old\r\n";
      EXPECT_EQ(ReadFile(Path("DATA.TXT")), expected);
      EXPECT_EQ(test::ListDir(Path(".")), std::vector<std::string>{"DATA.TXT"});
    }
  }
}

// A move across drives is a copy and a delete, neither synced on its own. A power cut before
// the run's sync can keep the delete (a file system commits names first) and lose the copy's
// bytes; after it, nothing of the move is lost.
TEST_F(DurabilityTest, AMoveAcrossDrivesIsSafeOnceTheRunHasSynced) {
  test::MakeDirs(Path("OUT"));
  for (bool synced : {false, true}) {
    SCOPED_TRACE(synced ? "synced" : "not synced");
    WriteFile(Path("SRC.TXT"), "payload");
    test::WatchForPowerCut({.namesAtOnce = true, .syncsWork = true});
    ASSERT_EQ(CodeOf(CopyFile("SRC.TXT", "OUT\\COPY.TXT")), kOk);
    ASSERT_EQ(CodeOf(DeleteFile("SRC.TXT")), kOk);
    if (synced) {
      EXPECT_FALSE(SyncChanges());
    }
    test::CutPower();
    test::StopWatchingForPowerCut();
    StackHostCalls(counting);
    EXPECT_EQ(ReadFile(Path("OUT/COPY.TXT")), synced ? "payload" : "");
    EXPECT_FALSE(test::Exists(Path("SRC.TXT")));
    std::remove(Path("OUT/COPY.TXT").c_str());
  }
}

}  // namespace
}  // namespace skav::platform
