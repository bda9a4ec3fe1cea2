// SPDX-License-Identifier: GPL-2.0-or-later
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <set>
#include <unistd.h>

#include "platform/paths_internal.h"
#include "platform/platform.h"
#include "support/support.h"

namespace skav::platform {
namespace {

using test::Exists;
using test::ListDir;
using test::MakeDirs;
using test::ReadFile;
using test::WriteFile;

class PathTest : public test::PlatformTest {};

TEST_F(PathTest, DrivesSeparatorsAndCurrentDrive) {
  MakeDirs(Path("BBS/IN"));
  test::ScratchDir other;
  MakeDirs(other / "TOSS");
  InitWith({"SKAV_DRIVE_D=" + other.root});
  EXPECT_EQ(ResolvePath("C:\\BBS\\IN").host, scratch.root + "/BBS/IN");
  EXPECT_EQ(ResolvePath("C:/BBS/IN/").host, scratch.root + "/BBS/IN");
  EXPECT_TRUE(ResolvePath("C:/BBS/IN/").endsInSeparator);
  EXPECT_EQ(ResolvePath("\\BBS\\IN").host, scratch.root + "/BBS/IN");  // current drive is C
  EXPECT_EQ(ResolvePath("D:\\TOSS\\X.ZIP").host, other.root + "/TOSS/X.ZIP");
  EXPECT_EQ(ResolvePath("BBS\\IN").host, "BBS/IN");  // relative to the working directory
  EXPECT_EQ(ResolvePath("C:BBS").host, "BBS");       // the current drive's directory
  EXPECT_EQ(ResolvePath("D:TOSS").host, other.root + "/TOSS");
  EXPECT_EQ(CurrentDrive(), 'C');
}

TEST_F(PathTest, UnmappedDriveAndNoCurrentDriveUseHostRoot) {
  InitWith({"SKAV_DRIVE_C="});  // an empty setting maps nothing
  InitHost({"SKAV_PAUSE=0"}, false);
  EXPECT_EQ(ResolvePath("Q:\\tmp").host, "/tmp");
  EXPECT_EQ(ResolvePath("\\tmp").host, "/tmp");
  EXPECT_EQ(CurrentDrive(), 'C');
}

TEST_F(PathTest, DriveRootHasNoParent) {
  EXPECT_EQ(ResolvePath("C:\\..\\..\\etc\\passwd").host, scratch.root + "/etc/passwd");
  EXPECT_EQ(ResolvePath("C:\\A\\..\\B").host, scratch.root + "/B");
}

TEST_F(PathTest, CaseInsensitiveLookup) {
  MakeDirs(Path("bbs/in"));
  WriteFile(Path("bbs/in/file.zip"), "lower");
  WriteFile(Path("bbs/in/File.Zip"), "mixed");
  // No exact match: the first case-insensitive match in byte order ("File.Zip" < "file.zip").
  EXPECT_EQ(ResolvePath("C:\\BBS\\IN\\FILE.ZIP").host, scratch.root + "/bbs/in/File.Zip");
  // An exact match wins.
  EXPECT_EQ(ResolvePath("C:\\bbs\\in\\file.zip").host, scratch.root + "/bbs/in/file.zip");
  // A new file keeps the spelling given.
  TextFile f;
  ASSERT_EQ(CodeOf(OpenForWriting(f, "C:\\BBS\\IN\\NEW.TXT")), kOk);
  Close(f);
  EXPECT_TRUE(Exists(Path("bbs/in/NEW.TXT")));
}

TEST_F(PathTest, RenamedFileKeepsItsHostCase) {
  MakeDirs(Path("in"));
  MakeDirs(Path("HOLD"));
  WriteFile(Path("in/nodelist.a45"), "x");
  ASSERT_EQ(CodeOf(RenameFile("C:\\IN\\NODELIST.A45", "C:\\HOLD\\NODELIST.A45")), kOk);
  EXPECT_TRUE(Exists(Path("HOLD/nodelist.a45")));
  EXPECT_FALSE(Exists(Path("in/nodelist.a45")));
  // A different name takes the spelling given.
  ASSERT_EQ(CodeOf(RenameFile("C:\\HOLD\\NODELIST.A45", "C:\\HOLD\\OTHER.A45")), kOk);
  EXPECT_TRUE(Exists(Path("HOLD/OTHER.A45")));
}

// Neither the name itself nor another spelling of it is taken over: the rename's refusal of an
// existing name, the directory's names (a case twin), and the source's own spelling when it
// would keep that (the name as given is there).
TEST_F(PathTest, RenameNeverReplaces) {
  const struct {
    const char* source;  // the host name in IN
    const char* taken;   // the host name in OUT, a file "b" (ending in "/": a directory)
  } cases[] = {
      {"B.TXT", "B.TXT"}, {"B.TXT", "b.txt"}, {"b.txt", "B.TXT"}, {"B.TXT", "B.TXT/"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " onto " + c.taken);
    std::string in = "IN" + std::to_string(++n), out = "OUT" + std::to_string(n);
    MakeDirs(Path(in));
    MakeDirs(Path(out));
    WriteFile(Path(in + "/" + c.source), "a");
    std::string taken = c.taken;
    if (taken.ends_with('/'))
      MakeDirs(Path(out + "/" + taken));
    else
      WriteFile(Path(out + "/" + taken), "b");
    EXPECT_EQ(CodeOf(RenameFile("C:\\" + in + "\\B.TXT", "C:\\" + out + "\\B.TXT")), kFileExists);
    EXPECT_EQ(ReadFile(Path(in + "/" + c.source)), "a");
    EXPECT_EQ(ListDir(Path(out)), std::vector<std::string>{taken.substr(0, 5)});
    if (!taken.ends_with('/')) {
      EXPECT_EQ(ReadFile(Path(out + "/" + taken)), "b");
    }
  }
}

TEST_F(PathTest, RenameAcrossFileSystemsCopiesAndKeepsTime) {
  struct stat shm;
  if (stat("/dev/shm", &shm) != 0) GTEST_SKIP() << "no /dev/shm";
  struct stat here;
  stat(scratch.root.c_str(), &here);
  if (here.st_dev == shm.st_dev) GTEST_SKIP() << "/dev/shm is on the same file system";
  char pattern[] = "/dev/shm/skav-test-XXXXXX";
  ASSERT_TRUE(mkdtemp(pattern));
  std::string other = pattern;
  InitWith({"SKAV_DRIVE_E=" + other});
  WriteFile(Path("MOVE.ME"), "payload");
  test::SetTime(Path("MOVE.ME"), "02-12-1994 14:05");
  EXPECT_EQ(CodeOf(RenameFile("C:\\MOVE.ME", "E:\\MOVE.ME")), kOk);
  EXPECT_FALSE(Exists(Path("MOVE.ME")));
  EXPECT_EQ(ReadFile(other + "/MOVE.ME"), "payload");
  struct stat moved;
  stat((other + "/MOVE.ME").c_str(), &moved);
  std::tm t{};
  localtime_r(&moved.st_mtime, &t);
  EXPECT_EQ(t.tm_hour * 100 + t.tm_min, 1405);
  // A name taken there is refused as on one file system, before anything is copied.
  WriteFile(Path("MOVE.ME"), "second");
  EXPECT_EQ(CodeOf(RenameFile("C:\\MOVE.ME", "E:\\MOVE.ME")), kFileExists);
  EXPECT_EQ(ReadFile(Path("MOVE.ME")), "second");
  EXPECT_EQ(ListDir(other), std::vector<std::string>{"MOVE.ME"});
  EXPECT_EQ(ReadFile(other + "/MOVE.ME"), "payload");
  unlink((other + "/MOVE.ME").c_str());
  rmdir(other.c_str());
}

TEST_F(PathTest, OwnChangesAreSeenAtOnce) {
  MakeDirs(Path("D"));
  EXPECT_FALSE(ResolvePath("C:\\D\\LOWER.TXT").exists);  // the directory's names are read
  WriteFile(Path("D/lower.txt"), "x");                     // the host adds a file...
  struct timespec later[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 10, 0}};
  utimensat(AT_FDCWD, Path("D").c_str(), later, 0);  // ...which shows in the directory's time
  EXPECT_EQ(ResolvePath("C:\\D\\LOWER.TXT").host, Path("D/lower.txt"));
  ASSERT_EQ(CodeOf(RenameFile("C:\\D\\LOWER.TXT", "C:\\D\\Moved.Txt")), kOk);
  EXPECT_FALSE(ResolvePath("C:\\D\\LOWER.TXT").exists);
  EXPECT_EQ(ResolvePath("C:\\D\\MOVED.TXT").host, Path("D/Moved.Txt"));
  ASSERT_EQ(CodeOf(DeleteFile("C:\\D\\MOVED.TXT")), kOk);
  EXPECT_FALSE(ResolvePath("C:\\D\\MOVED.TXT").exists);
  TextFile f;
  ASSERT_EQ(CodeOf(OpenForWriting(f, "C:\\D\\new.log")), kOk);
  Close(f);
  EXPECT_EQ(ResolvePath("C:\\D\\NEW.LOG").host, Path("D/new.log"));
}

// The program's own changes move the directory's stamp; a change by another process after them
// (here stamped ten seconds on) is still seen.
TEST_F(PathTest, ChangesAfterTheProgramsOwnAreSeen) {
  MakeDirs(Path("D"));
  WriteFile(Path("D/A.TXT"), "x");
  EXPECT_FALSE(ResolvePath("C:\\D\\OTHER.TXT").exists);  // the directory's names are read
  ASSERT_EQ(CodeOf(RenameFile("C:\\D\\A.TXT", "C:\\D\\B.TXT")), kOk);
  EXPECT_FALSE(ResolvePath("C:\\D\\OTHER.TXT").exists);  // the own change taken as such
  ASSERT_EQ(CodeOf(RenameFile("C:\\D\\B.TXT", "C:\\D\\C.TXT")), kOk);
  WriteFile(Path("D/other.txt"), "y");
  struct timespec later[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 10, 0}};
  utimensat(AT_FDCWD, Path("D").c_str(), later, 0);
  EXPECT_EQ(ResolvePath("C:\\D\\OTHER.TXT").host, Path("D/other.txt"));
  EXPECT_EQ(ResolvePath("C:\\D\\C.TXT").host, Path("D/C.TXT"));
  EXPECT_FALSE(ResolvePath("C:\\D\\B.TXT").exists);
  // From then on the directory is stamped right after each own change; a later change by
  // another process still shows.
  ASSERT_EQ(CodeOf(RenameFile("C:\\D\\C.TXT", "C:\\D\\E.TXT")), kOk);
  EXPECT_EQ(ResolvePath("C:\\D\\E.TXT").host, Path("D/E.TXT"));
  WriteFile(Path("D/late.txt"), "z");
  struct timespec later2[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 20, 0}};
  utimensat(AT_FDCWD, Path("D").c_str(), later2, 0);
  EXPECT_EQ(ResolvePath("C:\\D\\LATE.TXT").host, Path("D/late.txt"));
}

// Each name that is no DOS name gets its alias; the number comes from a hash of the host name.
TEST_F(PathTest, AliasesOfNamesThatAreNoDosNames) {
  MakeDirs(Path("N"));
  const struct {
    std::string host;
    std::string alias;  // empty: no DOS name at all
  } cases[] = {
      {"fsxnet_weekly_nodelist.zip", "FSXN~476.ZIP"},
      {"archive.tar.gz", "ARCH~125.GZ"},          // the last extension; dots of the base dropped
      {"README.markdown", "READ~391.MAR"},       // an extension of more than three
      {"a+b,c;d=e[f]g.txt", "A_B_~141.TXT"},     // characters outside the DOS set
      {"\xC3\x84\xC3\x96\xC3\x9C.txt", "___~260.TXT"},  // one "_" for each UTF-8 character
      {"\xFF\xFE.bin", "__~405.BIN"},            // one for each byte of no UTF-8 character
      {"tab\tname", "TAB_~642"},
      {"name.", "NAME~691"},
      {"x.y.z.w", "XYZ~847.W"},
      {"UPPER.LONGEXT", "UPPE~930.LON"},
      {" .profile", "PROFI~29"},                 // blanks and leading dots do not count
      {"nodelist_monday.zip", "NODE~640.ZIP"},   // alike in their first eight characters
      {"nodelist_tuesday.zip", "NODE~789.ZIP"},
      {"   ", ""},                               // nothing to form an alias of
      {".profile", ""},                          // a hidden file
  };
  for (const auto& c : cases) WriteFile(Path("N/" + c.host), c.host);
  for (const auto& c : cases) {
    EXPECT_EQ(DosName("C:\\N\\" + c.host), c.alias) << c.host;
    if (c.alias.empty()) continue;
    HostPath p = ResolvePath("C:\\N\\" + c.alias);
    EXPECT_EQ(p.host, Path("N/" + c.host)) << c.alias;
    EXPECT_EQ(p.alias, c.alias);
    EXPECT_EQ(AliasedHostName("c:\\n\\" + UpperText(c.alias)), c.host);  // any letter case
  }
  EXPECT_EQ(AliasedHostName("C:\\N\\fsxnet_weekly_nodelist.zip"), "");  // the host name itself
  EXPECT_EQ(DosName("C:\\N\\MISSING~1.ZIP"), "");
}

// A real file wins over an alias, which then moves to the next number; directories have
// aliases too; a case twin after the first in byte order has one.
TEST_F(PathTest, PathsThroughAliases) {
  MakeDirs(Path("IN/long directory"));
  WriteFile(Path("IN/fsxnet_weekly_nodelist.zip"), "long");
  WriteFile(Path("IN/FSXN~476.ZIP"), "real");
  WriteFile(Path("IN/long directory/file.txt"), "inside");
  WriteFile(Path("IN/GAMES.ZIP"), "upper");
  WriteFile(Path("IN/games.zip"), "lower");
  EXPECT_EQ(ResolvePath("C:\\IN\\FSXN~476.ZIP").host, Path("IN/FSXN~476.ZIP"));
  EXPECT_EQ(ResolvePath("C:\\IN\\FSXN~477.ZIP").host, Path("IN/fsxnet_weekly_nodelist.zip"));
  EXPECT_EQ(ResolvePath("C:\\IN\\LONG~263\\FILE.TXT").host, Path("IN/long directory/file.txt"));
  EXPECT_EQ(ResolvePath("C:\\IN\\GAMES.ZIP").host, Path("IN/GAMES.ZIP"));
  EXPECT_EQ(ResolvePath("C:\\IN\\GAME~464.ZIP").host, Path("IN/games.zip"));
  EXPECT_EQ(DosName("C:\\IN\\games.zip"), "GAME~464.ZIP");
  EXPECT_EQ(DosName("C:\\IN\\Games.Zip"), "GAMES.ZIP");  // the upper-case twin
  EXPECT_FALSE(ResolvePath("C:\\IN\\FSXN~478.ZIP").exists);
}

// Numbers come from the names themselves: a new name that sorts first leaves the others'
// aliases alone. Two names that want the same number: the first in byte order gets it, the
// other the next one; within a run an alias once given stays with its file.
TEST_F(PathTest, AliasesStayWhenNamesAreAdded) {
  MakeDirs(Path("IN"));
  WriteFile(Path("IN/fsxnet_weekly_nodelist.zip"), "w");
  EXPECT_EQ(DosName("C:\\IN\\fsxnet_weekly_nodelist.zip"), "FSXN~476.ZIP");
  WriteFile(Path("IN/fsxnet_daily_nodelist.zip"), "d");
  InitWith({});  // the next run
  EXPECT_EQ(DosName("C:\\IN\\fsxnet_daily_nodelist.zip"), "FSXN~205.ZIP");
  EXPECT_EQ(DosName("C:\\IN\\fsxnet_weekly_nodelist.zip"), "FSXN~476.ZIP");
  // fsxnet_aala_nodelist.zip wants 476 too; made by this run, it takes the next number.
  TextFile f;
  ASSERT_EQ(CodeOf(OpenForWriting(f, "C:\\IN\\fsxnet_aala_nodelist.zip")), kOk);
  Close(f);
  EXPECT_EQ(DosName("C:\\IN\\fsxnet_aala_nodelist.zip"), "FSXN~477.ZIP");
  EXPECT_EQ(DosName("C:\\IN\\fsxnet_weekly_nodelist.zip"), "FSXN~476.ZIP");
  InitWith({});  // a later run: byte order settles the two, still never one alias for both
  EXPECT_EQ(DosName("C:\\IN\\fsxnet_aala_nodelist.zip"), "FSXN~476.ZIP");
  EXPECT_EQ(DosName("C:\\IN\\fsxnet_weekly_nodelist.zip"), "FSXN~477.ZIP");
  EXPECT_EQ(DosName("C:\\IN\\fsxnet_daily_nodelist.zip"), "FSXN~205.ZIP");
}

TEST_F(PathTest, AliasesHoldForTheRun) {
  MakeDirs(Path("IN"));
  WriteFile(Path("IN/GAMES.ZIP"), "upper");
  WriteFile(Path("IN/games.zip"), "lower");
  EXPECT_EQ(DosName("C:\\IN\\games.zip"), "GAME~464.ZIP");
  ASSERT_EQ(CodeOf(DeleteFile("C:\\IN\\GAMES.ZIP")), kOk);
  EXPECT_EQ(DosName("C:\\IN\\games.zip"), "GAMES.ZIP");  // its own name now
  EXPECT_EQ(ResolvePath("C:\\IN\\GAME~464.ZIP").host, Path("IN/games.zip"));  // still reached
}

// A file reached by an alias can take another of its numbers for the rest of the run: a fresh
// one passes over the names of the directory, the aliases the caller holds elsewhere and its old
// one; a given one only when it is one of its own and free. It holds when the directory is read
// again.
TEST_F(PathTest, AnotherAliasForTheRun) {
  MakeDirs(Path("IN"));
  WriteFile(Path("IN/report_20_final.zip"), "20");  // 113
  WriteFile(Path("IN/report_32_final.zip"), "32");  // 113 too, so 114
  WriteFile(Path("IN/REPO~115.ZIP"), "real");
  EXPECT_EQ(DosName("C:\\IN\\report_32_final.zip"), "REPO~114.ZIP");
  EXPECT_EQ(TakeFreshAlias("C:\\IN\\REPO~113.ZIP", {"REPO~116.ZIP"}), "REPO~117.ZIP");
  EXPECT_EQ(ResolvePath("C:\\IN\\REPO~117.ZIP").host, Path("IN/report_20_final.zip"));
  EXPECT_FALSE(ResolvePath("C:\\IN\\REPO~113.ZIP").exists);
  EXPECT_EQ(TakeFreshAlias("C:\\IN\\REPO~115.ZIP", {}), "");  // a real name
  EXPECT_FALSE(TakeAlias("C:\\IN\\REPO~117.ZIP", "REPO~114.ZIP"));  // another's
  EXPECT_FALSE(TakeAlias("C:\\IN\\REPO~117.ZIP", "REPO~115.ZIP"));  // a real name's
  EXPECT_FALSE(TakeAlias("C:\\IN\\REPO~117.ZIP", "FSXN~476.ZIP"));  // no alias of its name
  EXPECT_EQ(DosName("C:\\IN\\report_20_final.zip"), "REPO~117.ZIP");
  WriteFile(Path("IN/other.txt"), "another process's file");
  EXPECT_EQ(DosName("C:\\IN\\report_20_final.zip"), "REPO~117.ZIP");
  EXPECT_TRUE(TakeAlias("C:\\IN\\REPO~117.ZIP", "REPO~120.ZIP"));
  EXPECT_EQ(ResolvePath("C:\\IN\\REPO~120.ZIP").host, Path("IN/report_20_final.zip"));
  EXPECT_EQ(DosName("C:\\IN\\report_32_final.zip"), "REPO~114.ZIP");
}

TEST_F(PathTest, RenameAndCopyThroughAnAliasKeepTheHostName) {
  for (const char* dir : {"IN", "HOLD", "TOSS", "TOSS2", "SAFE"}) MakeDirs(Path(dir));
  WriteFile(Path("IN/fsxnet_weekly_nodelist.zip"), "nodelist");
  WriteFile(Path("SAFE/fsxnet_weekly_nodelist.zip"), "older");
  ASSERT_EQ(CodeOf(RenameFile("C:\\IN\\FSXN~476.ZIP", "C:\\HOLD\\FSXN~476.ZIP")), kOk);
  EXPECT_EQ(test::ListDir(Path("IN")), std::vector<std::string>{});
  EXPECT_EQ(test::ListDir(Path("HOLD")), std::vector<std::string>{"fsxnet_weekly_nodelist.zip"});
  EXPECT_EQ(AliasedHostName("C:\\HOLD\\FSXN~476.ZIP"), "fsxnet_weekly_nodelist.zip");
  RunCommand("COPY C:\\HOLD\\FSXN~476.ZIP C:\\TOSS > NUL");
  RunCommand("COPY C:\\HOLD\\FSXN~476.ZIP C:\\TOSS2\\FSXN~476.ZIP > NUL");
  EXPECT_EQ(ReadFile(Path("TOSS/fsxnet_weekly_nodelist.zip")), "nodelist");
  EXPECT_EQ(ReadFile(Path("TOSS2/fsxnet_weekly_nodelist.zip")), "nodelist");
  // The destination's alias names a file already there: never replaced.
  EXPECT_EQ(CodeOf(RenameFile("C:\\TOSS\\FSXN~476.ZIP", "C:\\SAFE\\FSXN~476.ZIP")), kFileExists);
  EXPECT_EQ(ReadFile(Path("SAFE/fsxnet_weekly_nodelist.zip")), "older");
  // Another name takes the spelling given.
  ASSERT_EQ(CodeOf(RenameFile("C:\\TOSS\\FSXN~476.ZIP", "C:\\TOSS\\NODELIST.ZIP")), kOk);
  EXPECT_EQ(test::ListDir(Path("TOSS")), std::vector<std::string>{"NODELIST.ZIP"});
}

// Thousands of long names of one basis: every one has its own alias, which reaches it.
TEST_F(PathTest, ThousandsOfLongNamesOfOneBasis) {
  MakeDirs(Path("MANY"));
  char name[64];
  for (int i = 0; i < 3000; ++i) {
    std::snprintf(name, sizeof name, "MANY/nodelist_%04d.zip", i);
    WriteFile(Path(name), "");
  }
  std::set<std::string> aliases;
  for (int i = 0; i < 3000; ++i) {
    std::snprintf(name, sizeof name, "C:\\MANY\\nodelist_%04d.zip", i);
    std::string alias = DosName(name);
    EXPECT_TRUE(aliases.insert(alias).second) << alias;
    std::snprintf(name, sizeof name, "MANY/nodelist_%04d.zip", i);
    EXPECT_EQ(ResolvePath("C:\\MANY\\" + alias).host, Path(name));
  }
}

// A colon past a leading drive letter is part of a host name, never a directory's end.
TEST_F(PathTest, DosDirectoryPartEndsAtTheLastSeparatorOrTheDrive) {
  const struct {
    const char* path;
    const char* directory;
    const char* name;
  } cases[] = {
      {"C:\\BBS\\IDX\\SKAV.IDX", "C:\\BBS\\IDX\\", "SKAV.IDX"},
      {"C:\\BBS\\IDX\\", "C:\\BBS\\IDX\\", ""},
      {"/srv/bbs/in/a.zip", "/srv/bbs/in/", "a.zip"},
      {"D:SKAV.LOG", "D:", "SKAV.LOG"},
      {"D:", "D:", ""},
      {"SKAV.LOG", "", "SKAV.LOG"},
      {"", "", ""},
      {"C:\\IN\\a:b.zip", "C:\\IN\\", "a:b.zip"},
      {"in/a:b", "in/", "a:b"},
      {"a:b:c", "a:", "b:c"},
      {"ab:c", "", "ab:c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DosDirectoryPart(c.path), c.directory) << c.path;
    EXPECT_EQ(DosNamePart(c.path), c.name) << c.path;
  }
}

TEST_F(PathTest, SameDriveComparesFirstThreeCharacters) {
  EXPECT_TRUE(SameDrive("C:\\HOLD\\", "C:\\TOSS\\"));
  EXPECT_FALSE(SameDrive("C:\\HOLD\\", "D:\\TOSS\\"));
  EXPECT_FALSE(SameDrive("HOLD\\", "TOSS\\"));
}

}  // namespace
}  // namespace skav::platform
