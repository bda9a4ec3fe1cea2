#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <unistd.h>

#include "platform/platform.h"
#include "support/support.h"

namespace skav::platform {
namespace {

using test::Exists;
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
  ASSERT_EQ(OpenForWriting(f, "C:\\BBS\\IN\\NEW.TXT"), kOk);
  Close(f);
  EXPECT_TRUE(Exists(Path("bbs/in/NEW.TXT")));
}

TEST_F(PathTest, RenamedFileKeepsItsHostCase) {
  MakeDirs(Path("in"));
  MakeDirs(Path("HOLD"));
  WriteFile(Path("in/nodelist.a45"), "x");
  ASSERT_EQ(RenameFile("C:\\IN\\NODELIST.A45", "C:\\HOLD\\NODELIST.A45"), kOk);
  EXPECT_TRUE(Exists(Path("HOLD/nodelist.a45")));
  EXPECT_FALSE(Exists(Path("in/nodelist.a45")));
  // A different name takes the spelling given.
  ASSERT_EQ(RenameFile("C:\\HOLD\\NODELIST.A45", "C:\\HOLD\\OTHER.A45"), kOk);
  EXPECT_TRUE(Exists(Path("HOLD/OTHER.A45")));
}

TEST_F(PathTest, RenameNeverReplaces) {
  WriteFile(Path("A.TXT"), "a");
  WriteFile(Path("B.TXT"), "b");
  EXPECT_EQ(RenameFile("A.TXT", "B.TXT"), kFileExists);
  EXPECT_EQ(ReadFile(Path("B.TXT")), "b");
  EXPECT_EQ(ReadFile(Path("A.TXT")), "a");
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
  EXPECT_EQ(RenameFile("C:\\MOVE.ME", "E:\\MOVE.ME"), kOk);
  EXPECT_FALSE(Exists(Path("MOVE.ME")));
  EXPECT_EQ(ReadFile(other + "/MOVE.ME"), "payload");
  struct stat moved;
  stat((other + "/MOVE.ME").c_str(), &moved);
  std::tm t{};
  localtime_r(&moved.st_mtime, &t);
  EXPECT_EQ(t.tm_hour * 100 + t.tm_min, 1405);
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
  ASSERT_EQ(RenameFile("C:\\D\\LOWER.TXT", "C:\\D\\Moved.Txt"), kOk);
  EXPECT_FALSE(ResolvePath("C:\\D\\LOWER.TXT").exists);
  EXPECT_EQ(ResolvePath("C:\\D\\MOVED.TXT").host, Path("D/Moved.Txt"));
  ASSERT_EQ(DeleteFile("C:\\D\\MOVED.TXT"), kOk);
  EXPECT_FALSE(ResolvePath("C:\\D\\MOVED.TXT").exists);
  TextFile f;
  ASSERT_EQ(OpenForWriting(f, "C:\\D\\new.log"), kOk);
  Close(f);
  EXPECT_EQ(ResolvePath("C:\\D\\NEW.LOG").host, Path("D/new.log"));
}

TEST_F(PathTest, SameDriveComparesFirstThreeCharacters) {
  EXPECT_TRUE(SameDrive("C:\\HOLD\\", "C:\\TOSS\\"));
  EXPECT_FALSE(SameDrive("C:\\HOLD\\", "D:\\TOSS\\"));
  EXPECT_FALSE(SameDrive("HOLD\\", "TOSS\\"));
}

}  // namespace
}  // namespace skav::platform
