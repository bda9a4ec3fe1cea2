// SPDX-License-Identifier: GPL-2.0-or-later
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <functional>
#include <string>

#include "platform/isolation.h"
#include "platform/platform.h"
#include "support/support.h"

namespace skav::platform {
namespace {

using test::Exists;
using test::ListDir;
using test::MakeDirs;
using test::ReadFile;
using test::WriteFile;

class CopyFileTest : public test::PlatformTest {
 protected:
  mode_t Mode(const std::string& relative) {
    struct stat st;
    // lstat reports a link's own bits; the mask removes the file type. A missing file gives 0,
    // which matches none of the modes expected here.
    return lstat(Path(relative).c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
};

TEST_F(CopyFileTest, CodesOfEachOutcome) {
  MakeDirs(Path("IN"));
  MakeDirs(Path("HOLD"));
  WriteFile(Path("IN/A.ZIP"), "data");
  WriteFile(Path("HOLD/TAKEN.ZIP"), "old");
  WriteFile(Path("HOLD/RO.ZIP"), "old");
  test::MakeReadOnly(Path("HOLD/RO.ZIP"));
  const struct {
    const char* from;
    const char* to;
    bool replace;
    FileErrorCode code;
    const char* file;     // host file that the destination names
    const char* content;  // what it then holds; nullptr: absent
  } cases[] = {
      {"C:\\IN\\A.ZIP", "C:\\HOLD\\A.ZIP", false, kOk, "HOLD/A.ZIP", "data"},
      {"C:\\IN\\MISSING.ZIP", "C:\\HOLD\\M.ZIP", false, kFileNotFound, "HOLD/M.ZIP", nullptr},
      {"C:\\NODIR\\A.ZIP", "C:\\HOLD\\N.ZIP", false, kPathNotFound, "HOLD/N.ZIP", nullptr},
      {"C:\\IN\\A.ZIP", "C:\\NODIR\\A.ZIP", false, kPathNotFound, "NODIR", nullptr},
      {"C:\\IN\\A.ZIP", "C:\\HOLD\\TAKEN.ZIP", false, kFileExists, "HOLD/TAKEN.ZIP", "old"},
      {"C:\\IN\\A.ZIP", "C:\\HOLD\\taken.zip", true, kOk, "HOLD/TAKEN.ZIP", "data"},
      {"C:\\IN\\A.ZIP", "C:\\HOLD\\RO.ZIP", true, kAccessError, "HOLD/RO.ZIP", "old"},
      {"C:\\IN\\A.ZIP", "C:\\HOLD", true, kAccessError, "HOLD/HOLD", nullptr},
      {"C:\\IN\\A.ZIP", "C:\\IN\\a.zip", true, kAccessError, "IN/A.ZIP", "data"},
      {"C:\\IN\\A.ZIP", "C:\\HOLD\\", false, kBadName, "HOLD/A.ZIP", "data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " to " + c.to);
    EXPECT_EQ(CodeOf(CopyFile(c.from, c.to, c.replace)), c.code);
    if (c.content)
      EXPECT_EQ(ReadFile(Path(c.file)), c.content);
    else
      EXPECT_FALSE(Exists(Path(c.file)));
  }
  EXPECT_EQ(ListDir(Path("HOLD")), (std::vector<std::string>{"A.ZIP", "RO.ZIP", "TAKEN.ZIP"}));
  EXPECT_EQ(ListDir(Path("IN")), std::vector<std::string>{"A.ZIP"});
}

// A replacing rename takes the place of an older writable regular file only, in one step on
// one file system; across file systems a whole copy replaces it, and a source whose directory
// would keep it is refused before anything is replaced.
TEST_F(CopyFileTest, RenameReplacingTakesOnlyAnOlderRegularFile) {
  MakeDirs(Path("IN"));
  MakeDirs(Path("SAFE"));
  MakeDirs(Path("SHUT"));
  MakeDirs(Path("OTHER"));
  const struct {
    const char* what;
    const char* to;
    std::function<void()> setUp;
    FileErrorCode code;
  } cases[] = {
      {"an older copy", "C:\\SAFE\\OLD.ZIP", [&] { WriteFile(Path("SAFE/OLD.ZIP"), "old"); }, kOk},
      {"nothing there", "C:\\SAFE\\NONE.ZIP", [] {}, kOk},
      {"a read-only file", "C:\\SAFE\\RO.ZIP",
       [&] {
         WriteFile(Path("SAFE/RO.ZIP"), "old");
         test::MakeReadOnly(Path("SAFE/RO.ZIP"));
       },
       kAccessError},
      {"a link", "C:\\SAFE\\LINK.ZIP",
       [&] { ASSERT_EQ(symlink("OLD.ZIP", Path("SAFE/LINK.ZIP").c_str()), 0); }, kAccessError},
      {"a directory", "C:\\SAFE\\DIR.ZIP", [&] { MakeDirs(Path("SAFE/DIR.ZIP")); }, kAccessError},
      {"the source itself", "C:\\SAFE\\SAME.ZIP",
       [&] { ASSERT_EQ(link(Path("IN/NEW.ZIP").c_str(), Path("SAFE/SAME.ZIP").c_str()), 0); },
       kAccessError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(Path("IN/NEW.ZIP"), "new");
    c.setUp();
    EXPECT_EQ(CodeOf(RenameReplacing("C:\\IN\\NEW.ZIP", c.to)), c.code);
    EXPECT_EQ(Exists(Path("IN/NEW.ZIP")), c.code != kOk);
  }
  EXPECT_EQ(ReadFile(Path("SAFE/OLD.ZIP")), "new");
  EXPECT_EQ(ReadFile(Path("SAFE/NONE.ZIP")), "new");
  EXPECT_EQ(ReadFile(Path("SAFE/RO.ZIP")), "old");
  EXPECT_EQ(ListDir(Path("SAFE")), (std::vector<std::string>{"DIR.ZIP", "LINK.ZIP", "NONE.ZIP",
                                                             "OLD.ZIP", "RO.ZIP", "SAME.ZIP"}));

  WriteFile(Path("IN/X.ZIP"), "x");
  WriteFile(Path("SHUT/B.ZIP"), "b");
  std::string result = test::InChild([&] {
    if (!test::MountSmallDisk(Path("OTHER"), "1m") || !test::HonourFileModes())
      return std::string("not here");
    InitWith({"SKAV_DRIVE_E=" + Path("OTHER")});
    WriteFile(Path("OTHER/OLD.ZIP"), "older");
    WriteFile(Path("OTHER/KEPT.ZIP"), "older");
    chmod(Path("SHUT").c_str(), 0555);
    std::string text = std::to_string(CodeOf(RenameReplacing("C:\\IN\\X.ZIP", "E:\\OLD.ZIP"))) + " ";
    text += std::to_string(CodeOf(RenameReplacing("C:\\SHUT\\B.ZIP", "E:\\KEPT.ZIP"))) + "\n";
    for (const std::string& name : ListDir(Path("OTHER")))
      text += name + " " + ReadFile(Path("OTHER/" + name)) + "\n";
    return text;
  });
  if (result == "not here") GTEST_SKIP() << "no tmpfs mount or capabilities here";
  EXPECT_EQ(result, "0 70\nKEPT.ZIP older\nOLD.ZIP x\n");
  EXPECT_FALSE(Exists(Path("IN/X.ZIP")));
  EXPECT_EQ(ReadFile(Path("SHUT/B.ZIP")), "b");
}

// A copy tells the file it made by the name its directory lists it under, whatever alias or
// letter case the destination was named by: a case twin's copy arrives under its host name,
// which is its 8.3 name where it is alone and an alias where its twin is there too.
TEST_F(CopyFileTest, TellsTheCopyByTheNameItWasMadeWith) {
  MakeDirs(Path("HOLD"));
  MakeDirs(Path("ALONE"));
  MakeDirs(Path("TWIN"));
  WriteFile(Path("HOLD/GAMES.ZIP"), "the capitals' file");
  WriteFile(Path("HOLD/games.zip"), "twin");
  WriteFile(Path("TWIN/GAMES.ZIP"), "another file");
  const struct {
    const char* to;
    const char* made;
    const char* hostFile;
  } cases[] = {
      {"C:\\ALONE\\GAME~464.ZIP", "C:\\ALONE\\GAMES.ZIP", "ALONE/games.zip"},
      {"C:\\TWIN\\GAME~464.ZIP", "C:\\TWIN\\GAME~464.ZIP", "TWIN/games.zip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    CopyMade made;
    ASSERT_EQ(CodeOf(CopyFile("C:\\HOLD\\GAME~464.ZIP", c.to, false, &made)), kOk);
    EXPECT_EQ(made.dosPath, c.made);
    EXPECT_EQ(made.file.kind, FileKind::Regular);
    EXPECT_EQ(made.file.size, 4u);
    EXPECT_EQ(made.source.size, 4u);
    EXPECT_EQ(ReadFile(Path(c.hostFile)), "twin");
    EXPECT_EQ(GetFileInfo(made.dosPath).inode, made.file.inode);
  }
  EXPECT_EQ(ReadFile(Path("TWIN/GAMES.ZIP")), "another file");
}

// A host name with a colon (no DOS name, so listed under an alias) is told by the copy's own
// directory, the colon being no drive's.
TEST_F(CopyFileTest, TellsACopyWhoseHostNameHoldsAColon) {
  MakeDirs(Path("HOLD"));
  MakeDirs(Path("SAFE"));
  WriteFile(Path("HOLD/a:b.zip"), "colon");
  CopyMade made;
  ASSERT_EQ(CodeOf(CopyFile("C:\\HOLD\\a:b.zip", "C:\\SAFE\\a:b.zip", false, &made)), kOk);
  EXPECT_EQ(ReadFile(Path("SAFE/a:b.zip")), "colon");
  EXPECT_EQ(made.dosPath.rfind('\\'), 7u) << made.dosPath;
  EXPECT_EQ(made.dosPath.substr(0, 8), "C:\\SAFE\\");
  EXPECT_EQ(GetFileInfo(made.dosPath).inode, made.file.inode);
}

// A source that changes while it is copied is no whole copy: nothing is put in place, nothing
// replaced, no scratch file stays. A procfs file shows it: its size is 0, its reading is not.
TEST_F(CopyFileTest, ACopyNotWholeIsNeverPutInPlace) {
  InitWith({"SKAV_DRIVE_P=/proc/self"});
  MakeDirs(Path("HOLD"));
  WriteFile(Path("HOLD/STATUS"), "older");
  CopyMade made;
  EXPECT_EQ(CodeOf(CopyFile("P:\\STATUS", "C:\\HOLD\\NEW", false, &made)), kOk);
  EXPECT_EQ(made.file.kind, FileKind::Missing);
  EXPECT_GT(made.file.size, 0u);
  EXPECT_EQ(made.source.size, 0u);
  EXPECT_EQ(made.dosPath, "");
  EXPECT_EQ(CodeOf(CopyFile("P:\\STATUS", "C:\\HOLD\\STATUS", true)), kAccessError);
  EXPECT_EQ(ListDir(Path("HOLD")), std::vector<std::string>{"STATUS"});
  EXPECT_EQ(ReadFile(Path("HOLD/STATUS")), "older");
}

// The copy has the source's permission bits whatever the umask, and its time; only a read-only
// source gives a copy its owner can write, as DOS COPY drops the read-only attribute.
TEST_F(CopyFileTest, KeepsPermissionBitsAndTime) {
  MakeDirs(Path("IN"));
  MakeDirs(Path("HOLD"));
  mode_t saved = umask(022);
  const struct {
    mode_t source;
    mode_t copy;
  } cases[] = {
      {0600, 0600}, {0640, 0640}, {0755, 0755}, {0666, 0666}, {0444, 0644}, {0400, 0600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    WriteFile(Path("IN/F.ZIP"), "f");
    test::SetTime(Path("IN/F.ZIP"), "02-12-1994 14:05");
    ASSERT_EQ(chmod(Path("IN/F.ZIP").c_str(), c.source), 0);
    ASSERT_EQ(CodeOf(CopyFile("C:\\IN\\F.ZIP", "C:\\HOLD\\F.ZIP")), kOk);
    EXPECT_EQ(Mode("HOLD/F.ZIP"), c.copy);
    EXPECT_EQ(GetFileInfo("C:\\HOLD\\F.ZIP").modified, GetFileInfo("C:\\IN\\F.ZIP").modified);
    ASSERT_EQ(unlink(Path("HOLD/F.ZIP").c_str()), 0);
    RunCommand("COPY C:\\IN\\F.ZIP C:\\HOLD > NUL");
    EXPECT_EQ(Mode("HOLD/F.ZIP"), c.copy);
    ASSERT_EQ(unlink(Path("HOLD/F.ZIP").c_str()), 0);
    ASSERT_EQ(unlink(Path("IN/F.ZIP").c_str()), 0);
  }
  umask(saved);
}

// A full disk and a directory that refuses the run: the copy, COPY and a rename across file
// systems say why, and leave nothing behind, neither a scratch file nor a partial copy.
TEST_F(CopyFileTest, DiskFullAndPermissionDeniedAreNamed) {
  MakeDirs(Path("IN"));
  MakeDirs(Path("SMALL"));
  MakeDirs(Path("SHUT"));
  WriteFile(Path("IN/BIG.ZIP"), std::string(100000, 'b'));
  std::string result = test::InChild([&] {
    if (!test::MountSmallDisk(Path("SMALL"), "16k") || !test::HonourFileModes())
      return std::string("not here");
    InitWith({"SKAV_DRIVE_E=" + Path("SMALL")});
    chmod(Path("SHUT").c_str(), 0555);
    std::string text;
    text += std::to_string(CodeOf(CopyFile("C:\\IN\\BIG.ZIP", "E:\\BIG.ZIP"))) + "\n";
    RunCommand("COPY C:\\IN\\BIG.ZIP E:\\ > C:\\OUT.TXT");
    text += ReadFile(Path("OUT.TXT"));
    text += std::to_string(CodeOf(RenameFile("C:\\IN\\BIG.ZIP", "E:\\BIG.ZIP"))) + "\n";
    text += std::to_string(CodeOf(CopyFile("C:\\IN\\BIG.ZIP", "C:\\SHUT\\BIG.ZIP"))) + "\n";
    RunCommand("COPY C:\\IN\\BIG.ZIP C:\\SHUT > C:\\OUT.TXT");
    text += ReadFile(Path("OUT.TXT"));
    text += std::to_string(ListDir(Path("SMALL")).size() + ListDir(Path("SHUT")).size());
    return text;
  });
  if (result == "not here") GTEST_SKIP() << "no tmpfs mount or capabilities here";
  EXPECT_EQ(result,
            "61\n"
            "Insufficient disk space\r\n        0 file(s) copied\r\n"
            "61\n"
            "70\n"
            "File creation error\r\n        0 file(s) copied\r\n"
            "0");
  EXPECT_EQ(ReadFile(Path("IN/BIG.ZIP")), std::string(100000, 'b'));
}

// Across file systems a rename is a copy and a delete: only of a regular file, with its bits
// and time, and the copy carries the name only once complete. A source that cannot be deleted
// takes its copy back.
TEST_F(CopyFileTest, RenameAcrossFileSystems) {
  MakeDirs(Path("IN"));
  MakeDirs(Path("SHUT"));
  MakeDirs(Path("OTHER"));
  test::ScratchDir outside;
  WriteFile(outside / "victim", "secret");
  WriteFile(Path("IN/A.ZIP"), "a");
  chmod(Path("IN/A.ZIP").c_str(), 0640);
  test::SetTime(Path("IN/A.ZIP"), "02-12-1994 14:05");
  WriteFile(Path("SHUT/B.ZIP"), "b");
  symlink((outside / "victim").c_str(), Path("IN/LINK.ZIP").c_str());
  std::string result = test::InChild([&] {
    if (!test::MountSmallDisk(Path("OTHER"), "1m") || !test::HonourFileModes())
      return std::string("not here");
    InitWith({"SKAV_DRIVE_E=" + Path("OTHER")});
    chmod(Path("SHUT").c_str(), 0555);
    std::string text;
    text += std::to_string(CodeOf(RenameFile("C:\\IN\\A.ZIP", "E:\\A.ZIP"))) + " ";
    text += std::to_string(Mode("OTHER/A.ZIP")) + " ";
    std::time_t modified = GetFileInfo("E:\\A.ZIP").modified;
    std::tm t{};
    localtime_r(&modified, &t);
    text += std::to_string(t.tm_hour * 100 + t.tm_min) + " " + ReadFile(Path("OTHER/A.ZIP")) + "\n";
    text += std::to_string(CodeOf(RenameFile("C:\\IN\\LINK.ZIP", "E:\\LINK.ZIP"))) + "\n";
    text += std::to_string(CodeOf(RenameFile("C:\\SHUT\\B.ZIP", "E:\\B.ZIP"))) + "\n";
    for (const std::string& name : ListDir(Path("OTHER"))) text += name + "\n";
    return text;
  });
  if (result == "not here") GTEST_SKIP() << "no tmpfs mount or capabilities here";
  EXPECT_EQ(result, "0 " + std::to_string(0640) + " 1405 a\n75\n70\nA.ZIP\n");
  EXPECT_FALSE(Exists(Path("IN/A.ZIP")));
  EXPECT_EQ(ReadFile(Path("SHUT/B.ZIP")), "b");
  EXPECT_EQ(ReadFile(outside / "victim"), "secret");
}

}  // namespace
}  // namespace skav::platform
