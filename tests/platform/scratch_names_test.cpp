// SPDX-License-Identifier: GPL-2.0-or-later
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/files_internal.h"
#include "platform/platform.h"
#include "support/support.h"

namespace skav::platform {
namespace {

using test::Exists;
using test::MakeDirs;
using test::WriteFile;

TEST(ScratchNames, OnlyTheExactPatternNamesAPid) {
  const struct {
    const char* name;
    long pid;
  } cases[] = {
      {".skav-4242-0123456789abcdef.tmp", 4242},
      {".skav-1-ffffffffffffffff.tmp", 1},
      {".skav-2147483647-0000000000000000.tmp", 2147483647},
      {".skav-2147483648-0000000000000000.tmp", 0},  // no pid is that large
      {".skav-4242-1.tmp", 0},                        // the old counter form
      {".skav-4242-0123456789ABCDEF.tmp", 0},         // upper case is no name of ours
      {".skav-4242-0123456789abcde.tmp", 0},          // 15 digits
      {".skav-4242-0123456789abcdef0.tmp", 0},        // 17 digits
      {".skav-4242-0123456789abcdef.tmp~", 0},
      {".skav-4242-0123456789abcdef.TMP", 0},
      {".skav-04242-0123456789abcdef.tmp", 0},
      {".skav--0123456789abcdef.tmp", 0},
      {".skav-0-0123456789abcdef.tmp", 0},
      {"skav-4242-0123456789abcdef.tmp", 0},
      {".skav-42a2-0123456789abcdef.tmp", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ScratchNamePid(c.name), c.pid) << c.name;
}

TEST(ScratchNames, RandomPartsDiffer) {
  std::string first = RandomHex16();
  std::string second = RandomHex16();
  EXPECT_EQ(first.size(), 16u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
  EXPECT_NE(first, second);
  EXPECT_GT(ScratchNamePid(".skav-1-" + first + ".tmp"), 0);
}

// A pid that no process holds any longer: a child's, after it has ended and been reaped.
pid_t GonePid() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

class GoneRunsScratchTest : public test::PlatformTest {
 protected:
  std::string Name(long pid, const char* hex = "00112233445566ff") {
    return ".skav-" + std::to_string(pid) + "-" + hex + ".tmp";
  }
};

// Only a regular file of the run's user, named exactly as scratch files are, whose run is gone,
// is removed; a live process's, this run's own, links, directories, another user's and names
// merely like ours stay.
TEST_F(GoneRunsScratchTest, RemovesOnlyWhatAGoneRunOfThisUserLeft) {
  MakeDirs(Path("HOLD"));
  pid_t gone = GonePid();
  pid_t sleeper = fork();
  if (sleeper == 0) {
    pause();
    _exit(0);
  }
  std::string left = Name(gone);
  WriteFile(Path("HOLD/" + left), "partial copy");
  WriteFile(Path("HOLD/" + Name(sleeper)), "a live run's");
  WriteFile(Path("HOLD/" + Name(getpid())), "this run's");
  WriteFile(Path("HOLD/.skav-" + std::to_string(gone) + "-1.tmp"), "old form");
  WriteFile(Path("HOLD/" + Name(gone, "00112233445566FF")), "upper case");
  WriteFile(Path("HOLD/GONE.ZIP"), "a file");
  ASSERT_EQ(symlink("GONE.ZIP", Path("HOLD/" + Name(gone, "0000000000000001")).c_str()), 0);
  MakeDirs(Path("HOLD/" + Name(gone, "0000000000000002")));
  std::string strangers = Name(gone, "0000000000000003");
  WriteFile(Path("HOLD/" + strangers), "another user's");
  bool chowned = geteuid() == 0 && chown(Path("HOLD/" + strangers).c_str(), 64000, 64000) == 0;

  std::vector<std::string> removed = RemoveGoneRunsScratch("C:\\HOLD\\");
  kill(sleeper, SIGKILL);
  waitpid(sleeper, nullptr, 0);

  std::vector<std::string> expected = {"C:\\HOLD\\" + left};
  if (!chowned) expected.push_back("C:\\HOLD\\" + strangers);  // then it is this user's
  std::sort(removed.begin(), removed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(removed, expected);
  EXPECT_FALSE(Exists(Path("HOLD/" + left)));
  for (const std::string& stays :
       {Name(sleeper), Name(getpid()), ".skav-" + std::to_string(gone) + "-1.tmp",
        Name(gone, "00112233445566FF"), std::string("GONE.ZIP"), Name(gone, "0000000000000002")})
    EXPECT_TRUE(Exists(Path("HOLD/" + stays))) << stays;
  struct stat st;
  EXPECT_EQ(lstat(Path("HOLD/" + Name(gone, "0000000000000001")).c_str(), &st), 0);
  EXPECT_EQ(Exists(Path("HOLD/" + strangers)), chowned);
  // A directory that is not there, and the current one, are no failure.
  EXPECT_EQ(RemoveGoneRunsScratch("C:\\NONE\\"), std::vector<std::string>{});
  WriteFile(Path(Name(gone)), "in the current directory");
  EXPECT_EQ(RemoveGoneRunsScratch(""), std::vector<std::string>{Name(gone)});
}

// A file set aside keeps its bytes under a scratch name of the run, hidden from DIR; only a
// regular file is set aside.
TEST_F(GoneRunsScratchTest, SetAsideTakesARegularFileOutOfTheWay) {
  MakeDirs(Path("SAFE"));
  WriteFile(Path("SAFE/info.txt"), "older");
  ASSERT_EQ(symlink("info.txt", Path("SAFE/LINK.TXT").c_str()), 0);
  std::string aside;
  ASSERT_EQ(CodeOf(SetAside("C:\\SAFE\\INFO.TXT", aside)), kOk);
  ASSERT_EQ(aside.rfind("C:\\SAFE\\", 0), 0u) << aside;
  std::string name = aside.substr(std::string("C:\\SAFE\\").size());
  EXPECT_EQ(ScratchNamePid(name), getpid()) << name;
  EXPECT_EQ(test::ReadFile(Path("SAFE/" + name)), "older");
  EXPECT_FALSE(Exists(Path("SAFE/info.txt")));
  std::string none;
  EXPECT_EQ(CodeOf(SetAside("C:\\SAFE\\LINK.TXT", none)), kAccessError);
  EXPECT_EQ(CodeOf(SetAside("C:\\SAFE\\GONE.TXT", none)), kFileNotFound);
  EXPECT_EQ(none, "");
  EXPECT_EQ(test::ListDir(Path("SAFE")), (std::vector<std::string>{name, "LINK.TXT"}));
}

}  // namespace
}  // namespace skav::platform
