// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "mov_test_support.h"
#include "support/call_log.h"
#include "support/memory_fs.h"

namespace skav {
namespace {

TEST(MovPass, CountLimitAndCountText) {
  // Digits are joined across blanks, so "MOV 2 5" gives 25, and a point ends the number, so
  // "MOV2.5" gives 2. A limit of 500 reads as " all", even when typed.
  const struct {
    std::string commandLine;
    long long limit;
    std::string text;
  } cases[] = {
      {"MOV", 500, " all"},         {"MOV5", 5, " 5"},         {"MOV500", 500, " all"},
      {"MOV25 -P", 25, " 25"},      {"MOV -FTIC", 500, " all"}, {"MOV 2 5", 25, " 25"},
      {"MOV0", 500, " all"},        {"MOV3 -K", 3, " 3"},      {"MOV1000", 1000, " 1000"},
      {"MOV2.5", 2, " 2"},          {"MOV-2", -2, "-2"},       {"MOV -K7", 500, " all"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CountLimit(ParseCommandLine(c.commandLine)), c.limit) << c.commandLine;
    EXPECT_EQ(CountText(CountLimit(ParseCommandLine(c.commandLine))), c.text) << c.commandLine;
  }
}

TEST(MovPass, FileSpecificationAndTicMode) {
  const struct {
    std::string commandLine;
    std::string fileSpec;
    bool ticMode;
  } cases[] = {
      {"MOV", "0000FFFF.*", false},      {"MOV -FTIC", "*.TIC", true},
      {"MOV25 -P -FTIC", "*.TIC", true}, {"MOV -F*.TIC", "*.TIC", false},
      {"MOV -F*.ZIP -K", "*.ZIP", false}, {"MOV -FTICS", "TICS", false},
      {"MOV -F -P", "", false},          {"MOV-FTIC", "0000FFFF.*", false},
  };
  for (const auto& c : cases) {
    test::Switches() = ParseCommandLine(c.commandLine);
    MovRun run;
    ChooseFileSpecification(run);
    EXPECT_EQ(run.fileSpec, c.fileSpec) << c.commandLine;
    EXPECT_EQ(run.ticMode, c.ticMode) << c.commandLine;
  }
  test::Switches() = CommandLine{};
}

TEST(MovPass, MatchFileText) {
  EXPECT_EQ(MatchFileText("NODELIST.A45", "NODEDIFF.TIC"),
            "NODELIST.A45   Match File for NODEDIFF.TIC");
  EXPECT_EQ(MatchFileText("A.ZIP", "A.TIC"), "A.ZIP          Match File for A.TIC");
  // "Match File for " fills columns 16 to 30. A name of 20 characters covers "Match", and one of
  // 31 is cut to 30.
  EXPECT_EQ(MatchFileText("ABCDEFGHIJKLMNOPQRST", "A.TIC"),
            "ABCDEFGHIJKLMNOPQRST File for A.TIC");
  EXPECT_EQ(MatchFileText(std::string(31, 'X'), "A.TIC"), std::string(30, 'X') + "A.TIC");
}

class MovCallsTest : public test::MovTest {
 protected:
  // The host calls of one MOV pass over `files` files in the hold directory, by name; with
  // `pairs`, a TIC run with -P over that many TIC files, each with its data file.
  std::vector<std::string> PassCalls(int files, bool pairs = false) {
    Fresh();
    test::Settings().DirLayout = "M62";
    test::Settings().SETTLE_TIME = 0;  // the files are written just before the run
    test::Switches() = ParseCommandLine(pairs ? "MOV -FTIC -P" : "MOV -F*.ZIP");
    for (int i = 0; i < files; ++i) {
      std::string name = "F" + std::to_string(i);
      test::WriteFile(Path("HOLD/" + name + ".ZIP"), "x");
      if (pairs)
        test::WriteFile(Path("HOLD/" + name + ".TIC"),
                        "Area FILES\r\nFile " + name + ".ZIP\r\nDesc A file\r\nSize 1\r\n");
    }
    test::LogHostCalls();
    EXPECT_EQ(test::EndStatus([] { RunMovPass(); }), -1);
    std::vector<std::string> calls = test::LoggedCalls();
    test::StopLoggingHostCalls();
    EXPECT_EQ(test::ListDir(Path("TOSS")).size(), size_t(pairs ? 2 * files : files));
    return calls;
  }
  static std::map<std::string, long> PerFile(const std::vector<std::string>& two,
                                             const std::vector<std::string>& twelve) {
    std::map<std::string, long> perFile;
    for (const std::string& name : std::set<std::string>(twelve.begin(), twelve.end()))
      if (long more = Count(twelve, name) - Count(two, name); more != 0) perFile[name] = more / 10;
    return perFile;
  }
  static long Count(const std::vector<std::string>& calls, const std::string& name) {
    return std::count(calls.begin(), calls.end(), name);
  }
};

// What a MOV costs per file on one drive, by host call: the six calls besides the rename that
// the README counts (the look at the file: a lookup, an open, its status, the lease, a close,
// which serves the rename too; the toss directory's status for the case twins and aliases of the
// destination's name, whose exact spelling the rename itself refuses when taken), the rename,
// and the file's entry and status in the DIR listing; three readings of the clock (no system
// calls: the arrival check and one for each directory the rename changed). No sync: the
// directories are synced once at the run's end.
TEST_F(MovCallsTest, EachFileCostsTheCallsTheReadmeCounts) {
  EXPECT_EQ(PerFile(PassCalls(2), PassCalls(12)), (std::map<std::string, long>{{"clockGettime", 3},
                                                  {"close", 1},
                                                  {"fcntl", 1},
                                                  {"fstat", 1},
                                                  {"fstatat", 3},
                                                  {"openat", 1},
                                                  {"readdir", 1},
                                                  {"renameNoReplace", 1}}));
}

// What a TIC pair costs with -P, by host call, as the README counts them: the TIC file's look (a
// lookup, an open, its status, the lease, a close) and its reading (a lookup, an open, two
// statuses, two fcntl for the blocking mode, two reads, a close); the data file's looks (its
// arrival, which gives its size too, its DOS name with the hold directory's status) and its look
// as the TIC file's; the destination's two names free (each a lookup and the toss directory's status); one
// write to the pass's journal of pairs and one to the posting message; the two moves (the look
// at the source, the toss directory's status, the rename: the destination's exact name is the
// rename's to refuse); the two DIR entries and the TIC file's status in the listing. Nothing is
// created, deleted or synced per pair.
TEST_F(MovCallsTest, EachTicPairCostsTheCallsTheReadmeCounts) {
  EXPECT_EQ(PerFile(PassCalls(2, true), PassCalls(12, true)),
            (std::map<std::string, long>{{"clockGettime", 6},
                                         {"close", 3},
                                         {"fcntl", 4},
                                         {"fstat", 4},
                                         {"fstatat", 15},
                                         {"openat", 3},
                                         {"read", 2},
                                         {"readdir", 2},
                                         {"renameNoReplace", 2},
                                         {"write", 2}}));
}

// The same pass over the in-memory file system: the files move as on the disk, with the same
// calls per file, and a move to another device goes by copy and delete.
class MovInMemoryTest : public ::testing::Test {
 protected:
  void TearDown() override {
    test::StopUsingMemoryFs();
    platform::InitHost({}, false);
    test::FreshRun();
  }
  std::vector<std::string> PassCalls(int files, const std::string& toss,
                                     const std::function<void()>& prepare = {}) {
    test::UseMemoryFs();
    platform::InitHost({"SKAV_DRIVE_C=/c", "SKAV_DRIVE_D=/d", "SKAV_PAUSE=0",
                        "SKAV_CLOCK=02-12-1994 14:05:00"},
                       false);
    test::FreshRun();
    for (const char* dir : {"/c/HOLD", "/c/TOSS", "/c/SAFE", "/c/IDX"}) test::MemoryDirectory(dir);
    test::MemoryDevice("/d");
    test::MemoryDirectory("/d/TOSS");
    test::Settings().DirLayout = "M62";
    test::Settings().SETTLE_TIME = 0;
    test::Settings().HOLD_DIR = "C:\\HOLD\\";
    test::Settings().TOSS_DIR = toss;
    test::Settings().SAFE_DIR = "C:\\SAFE\\";
    test::Settings().INDEX_DIR = "C:\\IDX\\";
    test::Settings().MovLogPath = "C:\\SMOV.LOG";
    test::Switches() = ParseCommandLine("MOV -F*.ZIP");
    EXPECT_EQ(platform::CodeOf(platform::OpenForAppending(ctx.systemLog, "C:\\SKAV.LOG")), platform::kOk);
    for (int i = 0; i < files; ++i)
      test::MemoryFile("/c/HOLD/F" + std::to_string(i) + ".ZIP", "x" + std::to_string(i));
    if (prepare) prepare();
    test::ForgetMemoryCalls();
    std::string failure;
    EXPECT_EQ(test::EndStatus([] { RunMovPass(); }, &failure), -1) << failure;
    return test::MemoryCalls();
  }
  static std::map<std::string, long> PerFile(const std::vector<std::string>& two,
                                             const std::vector<std::string>& twelve) {
    std::map<std::string, long> perFile;
    for (const std::string& name : std::set<std::string>(twelve.begin(), twelve.end())) {
      long more = std::count(twelve.begin(), twelve.end(), name) -
                  std::count(two.begin(), two.end(), name);
      if (more != 0) perFile[name] = more / 10;
    }
    return perFile;
  }
};

TEST_F(MovInMemoryTest, OneDriveCostsTheCallsOfTheDisk) {
  std::vector<std::string> two = PassCalls(2, "C:\\TOSS\\");
  std::vector<std::string> twelve = PassCalls(12, "C:\\TOSS\\");
  EXPECT_EQ(test::MemoryNames("/c/HOLD"), std::vector<std::string>{});
  EXPECT_EQ(test::MemoryNames("/c/TOSS").size(), 12u);
  EXPECT_EQ(test::MemoryBytes("/c/TOSS/F7.ZIP"), "x7");
  // As on the disk (MovCallsTest), but for the clock readings, which it does not log.
  EXPECT_EQ(PerFile(two, twelve), (std::map<std::string, long>{{"close", 1},
                                                               {"fcntl", 1},
                                                               {"fstat", 1},
                                                               {"fstatat", 3},
                                                               {"openat", 1},
                                                               {"readdir", 1},
                                                               {"renameNoReplace", 1}}));
}

// A file another process writes, and a FIFO and links of names that match, stay where they
// are; what the links name is never touched.
TEST_F(MovInMemoryTest, AFileBeingWrittenAFifoAndLinksStay) {
  PassCalls(3, "C:\\TOSS\\", [] {
    test::MemoryWriter("/c/HOLD/F1.ZIP", true);
    test::MemoryFifo("/c/HOLD/PIPE.ZIP");
    test::MemoryFile("/c/SAFE/KEEP.ZIP", "kept");
    test::MemorySymlink("/c/HOLD/LINK.ZIP", "/c/SAFE/KEEP.ZIP");
    test::MemorySymlink("/c/HOLD/GONE.ZIP", "../SAFE/NONE.ZIP");
  });
  EXPECT_EQ(test::MemoryNames("/c/HOLD"),
            (std::vector<std::string>{"F1.ZIP", "GONE.ZIP", "LINK.ZIP", "PIPE.ZIP"}));
  EXPECT_EQ(test::MemoryNames("/c/TOSS"), (std::vector<std::string>{"F0.ZIP", "F2.ZIP"}));
  EXPECT_EQ(test::MemoryNames("/c/SAFE"), std::vector<std::string>{"KEEP.ZIP"});
  EXPECT_EQ(test::MemoryBytes("/c/SAFE/KEEP.ZIP"), "kept");
}

// The sources go only after one sync has made every copy durable: from the first copy to the
// sync nothing is deleted, and after it the three sources and the note that named them go.
TEST_F(MovInMemoryTest, AnotherDeviceIsACopyAndADelete) {
  std::vector<std::string> calls = PassCalls(3, "D:\\TOSS\\");
  auto firstCopy = std::find(calls.begin(), calls.end(), "copyFileRange");
  auto sync = std::find(firstCopy, calls.end(), "sync");
  ASSERT_NE(sync, calls.end());
  EXPECT_EQ(std::count(firstCopy, sync, "unlink"), 0);
  EXPECT_EQ(std::count(firstCopy, sync, "copyFileRange"), 6);  // each copy's bytes, then its end
  EXPECT_EQ(std::count(sync, calls.end(), "unlink"), 4);
  EXPECT_EQ(std::count(sync, calls.end(), "sync"), 1);
  EXPECT_EQ(test::MemoryNames("/c/HOLD"), std::vector<std::string>{});
  EXPECT_EQ(test::MemoryNames("/d/TOSS"), (std::vector<std::string>{"F0.ZIP", "F1.ZIP", "F2.ZIP"}));
  EXPECT_EQ(test::MemoryBytes("/d/TOSS/F2.ZIP"), "x2");
}

}  // namespace
}  // namespace skav
