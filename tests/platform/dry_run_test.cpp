// SPDX-License-Identifier: GPL-2.0-or-later
// The dry run's layer: each change is seen by the calls after it, as on disk, and none reaches
// the disk.
#include <sys/stat.h>

#include <algorithm>

#include "platform/platform.h"
#include "support/support.h"

namespace skav::platform {
namespace {

// Puts a dry-run layer over a scratch drive C: and checks both sides of it. SetUp writes two files
// and an empty directory to the real disk before InitHost runs, so they are the state the layer
// starts from. The test then appends, renames, deletes and copies through the DOS calls, reading
// back through those same calls, and last looks at the host directory with the test helpers, which
// must still show what SetUp left. The steps build on one another, so their order matters.
class DryRunLayer : public test::PlatformTest {
 protected:
  void SetUp() override {
    test::PlatformTest::SetUp();
    test::WriteFile(Path("OLD.TXT"), "old\r\n");
    test::WriteFile(Path("KEEP.TXT"), "keep");
    test::MakeDirs(Path("SUB"));
    InitHost({"SKAV_DRIVE_C=" + scratch.root, "SKAV_PAUSE=0"}, false, true);
  }
};

// A failed open is only recorded with EXPECT, because the ASSERT macros return without a value and
// cannot be used in a function that returns one.
std::vector<std::string> LinesOf(std::string_view dosPath) {
  TextFile in;
  EXPECT_EQ(CodeOf(OpenForReading(in, dosPath)), kOk) << dosPath;
  std::vector<std::string> lines;
  for (std::string line; ReadLine(in, line);) lines.push_back(line);
  return lines;
}

void Append(std::string_view dosPath, std::string_view line) {
  TextFile out;
  ASSERT_EQ(CodeOf(OpenForAppending(out, dosPath)), kOk);
  ASSERT_EQ(CodeOf(WriteLine(out, line)), kOk);
  ASSERT_EQ(CodeOf(Close(out)), kOk);
}

TEST_F(DryRunLayer, LaterCallsSeeEachChangeAndTheDiskNone) {
  struct stat before;
  ASSERT_EQ(stat(Path("OLD.TXT").c_str(), &before), 0);
  FileInfo old = GetFileInfo("OLD.TXT");

  Append("OLD.TXT", "new");
  EXPECT_EQ(LinesOf("OLD.TXT"), (std::vector<std::string>{"old", "new"}));
  // A file written keeps its identity, as on disk: notes name files by it.
  FileInfo written = GetFileInfo("OLD.TXT");
  EXPECT_EQ(written.device, old.device);
  EXPECT_EQ(written.inode, old.inode);
  // "old" and "new" take three bytes each plus CR LF, so 5 + 5 = 10.
  EXPECT_EQ(written.size, 10u);

  Append("NEW.TXT", "made");
  EXPECT_EQ(LinesOf("NEW.TXT"), std::vector<std::string>{"made"});
  EXPECT_EQ(CodeOf(RenameFile("NEW.TXT", "KEEP.TXT")), kFileExists);  // never replaces, as on disk
  EXPECT_EQ(CodeOf(RenameFile("KEEP.TXT", "SUB\\KEEP.TXT")), kOk);
  EXPECT_FALSE(FileExists("KEEP.TXT"));
  EXPECT_EQ(LinesOf("SUB\\KEEP.TXT"), std::vector<std::string>{"keep"});
  // The moved file is the only name here, although the host's SUB is still empty: the listing has
  // to come from the layer.
  EXPECT_EQ(DosNamesMatching("SUB\\", "*.*"), std::vector<std::string>{"KEEP.TXT"});
  std::vector<std::string> names = DosNamesMatching("", "*.TXT");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"NEW.TXT", "OLD.TXT"}));
  EXPECT_EQ(CodeOf(DeleteFile("OLD.TXT")), kOk);
  EXPECT_FALSE(FileExists("OLD.TXT"));
  EXPECT_EQ(CodeOf(DeleteFile("OLD.TXT")), kFileNotFound);
  EXPECT_EQ(CodeOf(CopyFile("NEW.TXT", "SUB\\COPY.TXT")), kOk);
  EXPECT_EQ(LinesOf("SUB\\COPY.TXT"), std::vector<std::string>{"made"});

  EXPECT_EQ(test::ListDir(scratch.root), (std::vector<std::string>{"KEEP.TXT", "OLD.TXT", "SUB"}));
  EXPECT_EQ(test::ListDir(Path("SUB")), std::vector<std::string>{});
  EXPECT_EQ(test::ReadFile(Path("OLD.TXT")), "old\r\n");
  struct stat after;
  ASSERT_EQ(stat(Path("OLD.TXT").c_str(), &after), 0);
  // Equal bytes alone would not show a file rewritten with the same content, so the modification
  // time is compared as well, down to the nanosecond.
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
}

}  // namespace
}  // namespace skav::platform
