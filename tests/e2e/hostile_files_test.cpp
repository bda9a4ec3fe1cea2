// SPDX-License-Identifier: GPL-2.0-or-later
// Whole runs among files a hostile or careless peer leaves: a link to a file outside the tree,
// a FIFO in the hold directory under the name of an arriving file, names with control
// characters, UTF-8 or a newline, and TIC files whose data file is a FIFO or a link. Every run
// ends promptly (bounded by `timeout`, which would give 137), loses nothing and reads nothing
// outside the tree.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/bbs.h"

#if defined(__SANITIZE_ADDRESS__)
#define SKAV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SKAV_ADDRESS_SANITIZER 1
#endif
#endif

namespace skav {
namespace {

using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

// A run of build/skav in C:\BBS as Bbs::Run makes it, killed after 60 seconds at the latest.
test::ProgramRun BoundedRun(const test::Bbs& bbs, const Lines& arguments) {
  Lines args = {"/usr/bin/timeout", "-s", "KILL", "60", SKAV_BINARY};
  args.insert(args.end(), arguments.begin(), arguments.end());
  return test::RunProgram(args,
                          {"SKAV_DRIVE_C=" + bbs.scratch.root, "SKAV_PAUSE=0",
                           "SKAV_CLOCK=" + bbs.clock, "PATH=/usr/bin:/bin"},
                          bbs.Host("BBS"), {.captureErrors = false});
}

void Put(const test::Bbs& bbs, const std::string& relative, const std::string& content) {
  bbs.WriteFile(relative, content);
  test::SetTime(bbs.Host(relative), "02-11-1994 10:00");  // long since arrived
}

Lines With(const std::string& output, const std::string& part) {
  Lines found;
  for (const std::string& line : test::ScreenLines(output))
    if (line.find(part) != std::string::npos) found.push_back(line);
  return found;
}

TEST(HostileFiles, DupLeavesLinksAndFifosAndTakesOddNamesOnEitherRoute) {
  const char* const controlName = "a\x01" "b.zip";
  const char* const newlineName = "new\nline.zip";
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "copy route (-k)" : "move route");
    test::Bbs bbs;
    Put(bbs, "SECRET", "secret");
    fs::create_symlink(bbs.Host("SECRET"), bbs.Host("BBS/IN/X.ZIP"));
    Put(bbs, "BBS/IN/ARRIVING.ZIP", "arriving");
    ASSERT_EQ(mkfifo(bbs.Host("BBS/HOLD/ARRIVING.ZIP").c_str(), 0644), 0);
    Put(bbs, std::string("BBS/IN/") + controlName, "control");
    Put(bbs, "BBS/IN/café.zip", "utf-8");
    Put(bbs, std::string("BBS/IN/") + newlineName, "newline");

    test::ProgramRun r = BoundedRun(bbs, keep ? Lines{"DUP7", "-k"} : Lines{"DUP7"});
    ASSERT_EQ(r.status, 0) << r.output;
    // The FIFO took no file and was never opened; the arriving file went to the safe directory.
    EXPECT_EQ(With(r.output, "ARRIVING.ZIP"),
              Lines{"ARRIVING.ZIP  ! Stopped Overwrite of C:\\BBS\\HOLD\\ARRIVING.ZIP"});
    EXPECT_TRUE(fs::is_fifo(bbs.Host("BBS/HOLD/ARRIVING.ZIP")));
    EXPECT_EQ(test::ReadFile(bbs.Host("BBS/SAFE/ARRIVING.ZIP")), "arriving");
    // The odd names went on under their DOS aliases and kept their host names.
    EXPECT_EQ(test::ReadFile(bbs.Host(std::string("BBS/HOLD/") + controlName)), "control");
    EXPECT_EQ(test::ReadFile(bbs.Host("BBS/HOLD/café.zip")), "utf-8");
    EXPECT_EQ(test::ReadFile(bbs.Host(std::string("BBS/HOLD/") + newlineName)), "newline");
    Lines records = bbs.FileLines("BBS/IDX/SKAV.IDX");
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].substr(12), "             8 02-11-94  10:00   Saf  Saturday   02-12-94  21:05:09");
    EXPECT_EQ(records[0].substr(0, 12), "ARRIVING.ZIP");
    const char* prefixes[] = {"A_B~", "CAF_~", "NEW_~"};
    const char* sizes[] = {"7", "5", "7"};
    for (size_t i = 0; i < 3; ++i) {
      const std::string& record = records[i + 1];
      EXPECT_TRUE(record.starts_with(prefixes[i])) << record;
      std::string name = record.substr(0, 12);
      EXPECT_TRUE(name.substr(0, name.find(' ')).ends_with(".ZIP")) << record;
      EXPECT_EQ(record.substr(12), std::string(13, ' ') + sizes[i] +
                                       " 02-11-94  10:00   New  Saturday   02-12-94  21:05:09");
    }
    // The link was never listed, moved, copied or recorded, and its target never read.
    EXPECT_TRUE(fs::is_symlink(bbs.Host("BBS/IN/X.ZIP")));
    EXPECT_EQ(test::ReadFile(bbs.Host("SECRET")), "secret");
    Lines inbound = {"X.ZIP"};
    if (keep) inbound = {"ARRIVING.ZIP", "X.ZIP", controlName, "café.zip", newlineName};
    std::sort(inbound.begin(), inbound.end());
    EXPECT_EQ(test::ListDir(bbs.Host("BBS/IN")), inbound);
    EXPECT_EQ(test::ListDir(bbs.Host("BBS/HOLD")).size(), 4u);
    EXPECT_EQ(test::ListDir(bbs.Host("BBS/SAFE")), Lines{"ARRIVING.ZIP"});
  }
}

// A link planted in the hold directory under a scratch file's name (the old fixed name, and
// names of the run's own form for the next pids) is never written through: the copy gets a name
// nobody else made.
TEST(HostileFiles, APlantedScratchLinkIsNeverWrittenThrough) {
  test::Bbs bbs;
  Put(bbs, "VICTIM", "victim");
  Lines planted = {".skav-copy.tmp"};
  for (int pid = getpid(); pid < getpid() + 50; ++pid)
    planted.push_back(".skav-" + std::to_string(pid) + "-1.tmp");
  for (const std::string& name : planted)
    fs::create_symlink(bbs.Host("VICTIM"), bbs.Host("BBS/HOLD/" + name));
  Put(bbs, "BBS/IN/EVIL.ZIP", "payload");
  test::ProgramRun r = BoundedRun(bbs, {"DUP0", "-k"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(test::ReadFile(bbs.Host("VICTIM")), "victim");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(bbs.Host("BBS/HOLD/EVIL.ZIP"))));
  EXPECT_EQ(test::ReadFile(bbs.Host("BBS/HOLD/EVIL.ZIP")), "payload");
  for (const std::string& name : planted)
    EXPECT_TRUE(fs::is_symlink(bbs.Host("BBS/HOLD/" + name))) << name;
}

// The pair whose data file is a regular file goes on; a TIC file naming a FIFO or a link stays
// with it in the hold directory, logged, and is not announced.
TEST(HostileFiles, TicFilesWhoseDataIsAFifoOrALinkStay) {
  test::Bbs bbs;
  Put(bbs, "SECRET", "secret");
  ASSERT_EQ(mkfifo(bbs.Host("BBS/HOLD/DATA.ZIP").c_str(), 0644), 0);
  fs::create_symlink(bbs.Host("SECRET"), bbs.Host("BBS/HOLD/LINK.ZIP"));
  Put(bbs, "BBS/HOLD/FIFO.TIC", "Area TESTAREA\r\nFile DATA.ZIP\r\nDesc A FIFO\r\n");
  Put(bbs, "BBS/HOLD/LINK.TIC", "Area TESTAREA\r\nFile LINK.ZIP\r\nDesc A link\r\n");
  Put(bbs, "BBS/HOLD/GOOD.TIC", "Area TESTAREA\r\nFile GOOD.ZIP\r\nDesc A file\r\n");
  Put(bbs, "BBS/HOLD/GOOD.ZIP", "good");

  test::ProgramRun r = BoundedRun(bbs, {"MOV", "-fTIC", "-p"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/TOSS")), (Lines{"GOOD.TIC", "GOOD.ZIP"}));
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/HOLD")),
            (Lines{"DATA.ZIP", "FIFO.TIC", "LINK.TIC", "LINK.ZIP"}));
  EXPECT_TRUE(fs::is_fifo(bbs.Host("BBS/HOLD/DATA.ZIP")));
  EXPECT_TRUE(fs::is_symlink(bbs.Host("BBS/HOLD/LINK.ZIP")));
  EXPECT_EQ(test::ReadFile(bbs.Host("SECRET")), "secret");
  Lines skipped;
  for (const std::string& line : bbs.LogLines())
    if (line.find("Op=Skip") != std::string::npos) skipped.push_back(line);
  EXPECT_EQ(skipped,
            (Lines{" 02-12-94 21:05 Op=Skip FIFO.TIC stays in C:\\BBS\\HOLD\\: DATA.ZIP is not a "
                   "regular file; waiting since 02-11-94 10:00",
                   " 02-12-94 21:05 Op=Skip LINK.TIC stays in C:\\BBS\\HOLD\\: LINK.ZIP is not a "
                   "regular file; waiting since 02-11-94 10:00"}));
  Lines posting = bbs.FileLines("BBS/IDX/STIC.MSG");
  long files = 0;
  for (const std::string& line : posting) files += line.starts_with("File:") ? 1 : 0;
  EXPECT_EQ(files, 1);
}

// The run of `arguments` under a limit of `kilobytes` of address space, killed after 60 seconds
// at the latest.
test::ProgramRun LimitedRun(const test::Bbs& bbs, const std::string& kilobytes,
                            const Lines& arguments) {
  Lines args = {"/bin/sh", "-c",
                "ulimit -v " + kilobytes + "; exec /usr/bin/timeout -s KILL 60 \"$0\" \"$@\"",
                SKAV_BINARY};
  args.insert(args.end(), arguments.begin(), arguments.end());
  return test::RunProgram(args,
                          {"SKAV_DRIVE_C=" + bbs.scratch.root, "SKAV_PAUSE=0",
                           "SKAV_CLOCK=" + bbs.clock, "PATH=/usr/bin:/bin"},
                          bbs.Host("BBS"), {.captureErrors = false});
}

// A list of awaited names of one endless line (a sparse file of 2 GB without a line end) runs
// the program out of memory under a limit of 400 MB: the run ends as an unguarded failure with
// its line, on the screen and in the system log, status 1, and the shutdown skipped (the
// semaphore stays).
TEST(HostileFiles, OutOfMemoryEndsWithItsFailureLine) {
#ifdef SKAV_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
  test::Bbs bbs;
  Lines config = bbs.DefaultConfig();
  config.push_back("SEARCH_IN=C:\\BBS\\IN\\");  // the inbound search reads the list
  bbs.WriteConfig(config);
  bbs.WriteFile("BBS/IDX/RECEIVED.NOT", "");
  fs::resize_file(bbs.Host("BBS/IDX/RECEIVED.NOT"), uintmax_t(2) << 30);
  test::ProgramRun r = LimitedRun(bbs, "400000", {"DUP"});
  EXPECT_EQ(r.status, 1) << r.output;
  Lines screen = test::ScreenLines(r.output);
  ASSERT_FALSE(screen.empty());
  EXPECT_EQ(screen.back(), "SKAV: Out of memory (7)");
  EXPECT_EQ(bbs.LogLines().back(), "SKAV: Out of memory (7)");
  EXPECT_TRUE(bbs.Exists("BBS/SEM/SKAV.BSY"));
}

// A TIC file of 400 MB (sparse, one endless line) is no TIC file: it stays unread with its line,
// under a limit of 60 MB of address space, and the pairs sorted after it move on.
TEST(HostileFiles, ATicFileLargerThanATicCanBeIsNeverRead) {
#ifdef SKAV_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
  test::Bbs bbs;
  bbs.WriteFile("BBS/HOLD/HUGE.TIC", "");
  fs::resize_file(bbs.Host("BBS/HOLD/HUGE.TIC"), uintmax_t(400) << 20);
  test::SetTime(bbs.Host("BBS/HOLD/HUGE.TIC"), "02-11-1994 10:00");
  Put(bbs, "BBS/HOLD/LATER.TIC", "Area TESTAREA\r\nFile LATER.ZIP\r\nDesc Sorted after it\r\n");
  test::SetTime(bbs.Host("BBS/HOLD/LATER.TIC"), "02-11-1994 11:00");
  Put(bbs, "BBS/HOLD/LATER.ZIP", "later");
  test::ProgramRun r = LimitedRun(bbs, "60000", {"MOV", "-fTIC", "-p"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/TOSS")), (Lines{"LATER.TIC", "LATER.ZIP"}));
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/HOLD")), (Lines{"HUGE.TIC"}));
  EXPECT_EQ(With(test::ReadFile(bbs.Host("BBS/LOGS/SKAV.LOG")), "Op=Skip"),
            (Lines{" 02-12-94 21:05 Op=Skip HUGE.TIC stays in C:\\BBS\\HOLD\\: HUGE.TIC has "
                   "419430400 bytes, more than a TIC file can have (65536); waiting since "
                   "02-11-94 10:00\r"}));
}

// A TIC file that names another TIC file as its data would move that one on alone and strand
// its data file: it stays, with its line, and the pair it names moves whole.
TEST(HostileFiles, ATicFileNamingAnotherTicFileStays) {
  test::Bbs bbs;
  Put(bbs, "BBS/HOLD/EVIL0001.TIC", "Area TESTAREA\r\nFile TX000002.TIC\r\nDesc Evil\r\n");
  test::SetTime(bbs.Host("BBS/HOLD/EVIL0001.TIC"), "02-11-1994 09:00");
  Put(bbs, "BBS/HOLD/TX000002.TIC", "Area TESTAREA\r\nFile NODEDIFF.A46\r\nDesc Diff\r\n");
  Put(bbs, "BBS/HOLD/NODEDIFF.A46", "diff");
  test::ProgramRun r = BoundedRun(bbs, {"MOV", "-fTIC", "-p"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/TOSS")), (Lines{"NODEDIFF.A46", "TX000002.TIC"}));
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/HOLD")), (Lines{"EVIL0001.TIC"}));
  EXPECT_EQ(With(test::ReadFile(bbs.Host("BBS/LOGS/SKAV.LOG")), "Op=Skip"),
            (Lines{" 02-12-94 21:05 Op=Skip EVIL0001.TIC stays in C:\\BBS\\HOLD\\: "
                   "TX000002.TIC is a TIC file; waiting since 02-11-94 09:00\r"}));
  Lines files;
  for (const std::string& line : bbs.FileLines("BBS/IDX/STIC.MSG"))
    if (line.starts_with("File:")) files.push_back(line.substr(0, 18));
  EXPECT_EQ(files, (Lines{"File: NODEDIFF.A46"}));
}

}  // namespace
}  // namespace skav
