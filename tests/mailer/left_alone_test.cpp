// SPDX-License-Identifier: GPL-2.0-or-later
// Files still arriving are left where they are by DUP and MOV, with one line each that says why,
// and taken by the next run once they have arrived.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "e2e/mov_support.h"

namespace skav {
namespace {

using test::HasLines;
using test::ScreenLines;

// Sets a file's time `secondsAgo` before now on the real clock.
void SetAge(const std::string& path, long secondsAgo) {
  // Both the access and the modification time are set, to whole seconds. The age is taken from the
  // machine's own clock, not from the 1994 time a test gives the BBS, so a file aged 120 here is
  // reported as changed at least 120 seconds ago.
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - secondsAgo;
  times[0].tv_nsec = times[1].tv_nsec = 0;
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// A writer that holds a file open for as long as it lives, as a mailer or an upload does.
struct Writer {
  // Negative when the open failed, and again after Close(). The open neither creates nor
  // truncates, so the file must already exist, and its size and date stay as the test set them.
  int fd;
  explicit Writer(const std::string& path) : fd(open(path.c_str(), O_WRONLY | O_APPEND)) {}
  ~Writer() { Close(); }
  void Close() {
    // The check lets a test close early and the destructor run later without closing a descriptor
    // number twice.
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

// The number N of "(changed N seconds ago)" at the end of `line` after `start`; -1 when the line
// is not of that form.
long ChangedSecondsAgo(const std::string& line, const std::string& start) {
  const std::string end = " seconds ago)";
  // Both ends must match before the lengths are subtracted. Should they overlap on their shared
  // space, the subtraction wraps and substr returns the rest of the line, which the digit check
  // then rejects.
  if (!line.starts_with(start) || !line.ends_with(end)) return -1;
  std::string digits = line.substr(start.size(), line.size() - start.size() - end.size());
  // An empty string has to be refused by itself: find_first_not_of finds nothing wrong with it,
  // and std::stol would throw.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stol(digits);
}

// One file stands for each reason to be left alone: a partial pair, an open writer, a recent
// change. OLD.ZIP has none of them and shows that the same run still moves what is complete.
TEST(LeftAlone, DupLeavesEveryFileStillArrivingAndTakesItNextRun) {
  test::MovBbs bbs;
  bbs.clock = "02-12-1994 21:05:09";
  // An hour is wide enough that FRESH.ZIP, 120 seconds old, stays unsettled however slowly the
  // test runs, while the files dated 1994 are long past it.
  bbs.Configure({"SETTLE_TIME=3600"});
  bbs.Put("BBS/IN/0123abcd.dt", "partial", "02-11-1994 08:00");
  bbs.Put("BBS/IN/0123abcd.hr", "BIG.ZIP 9 760957200 2:5020/1@fidonet\n", "02-11-1994 08:01");
  bbs.Put("BBS/IN/HELD.ZIP", "held", "02-11-1994 08:02");
  bbs.Put("BBS/IN/OLD.ZIP", "old", "02-11-1994 08:03");
  bbs.WriteFile("BBS/IN/FRESH.ZIP", "fresh");
  SetAge(bbs.Host("BBS/IN/FRESH.ZIP"), 120);
  Writer writer(bbs.Host("BBS/IN/HELD.ZIP"));
  ASSERT_GE(writer.fd, 0);

  test::RunResult r = bbs.Run({"DUP7"});
  ASSERT_EQ(r.status, 0) << r.output;
  std::vector<std::string> screen = ScreenLines(r.output);
  EXPECT_TRUE(
      HasLines(screen, {"0123ABCD.DT   * Left alone: 0123ABCD.DT still arriving (partial receive)",
                        "0123ABCD.HR   * Left alone: 0123ABCD.HR still arriving (partial receive)",
                        "HELD.ZIP      * Left alone: HELD.ZIP still arriving (open for writing)",
                        "OLD.ZIP       + Moving file to C:\\BBS\\HOLD\\OLD.ZIP"}))
      << r.output;
  // This line is looked up separately because its count of seconds depends on when the run reached
  // the file.
  auto fresh = std::find_if(screen.begin(), screen.end(),
                            [](const std::string& l) { return l.starts_with("FRESH.ZIP"); });
  ASSERT_NE(fresh, screen.end()) << r.output;
  long ago =
      ChangedSecondsAgo(*fresh, "FRESH.ZIP     * Left alone: FRESH.ZIP still arriving (changed ");
  EXPECT_GE(ago, 120) << *fresh;
  EXPECT_LT(ago, 3600) << *fresh;
  // The log has to give the same number of seconds as the screen, so the value parsed above is put
  // into the expected line.
  std::vector<std::string> log = bbs.LogLines();
  EXPECT_TRUE(HasLines(log, {" ", "  * Left alone: 0123ABCD.DT still arriving (partial receive)",
                             "  * Left alone: 0123ABCD.HR still arriving (partial receive)",
                             "  * Left alone: HELD.ZIP still arriving (open for writing)",
                             "  + Moving file to C:\\BBS\\HOLD\\OLD.ZIP",
                             "  * Left alone: FRESH.ZIP still arriving (changed " +
                                 std::to_string(ago) + " seconds ago)",
                             " ", "  1            File(s) New"}))
      << r.output;
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/IN")),
            (std::vector<std::string>{"0123abcd.dt", "0123abcd.hr", "FRESH.ZIP", "HELD.ZIP"}));
  // Files left alone get no index record, or the next run could not list them as new.
  EXPECT_EQ(bbs.FileLines("BBS/IDX/SKAV.IDX"),
            std::vector<std::string>{
                "OLD.ZIP                  3 02-11-94  08:03   New  Saturday   02-12-94  21:05:09"});

  // The mailer finishes (the data under its real name, the header gone), the writer closes,
  // the fresh file settles: the next run takes all three.
  ASSERT_EQ(rename(bbs.Host("BBS/IN/0123abcd.dt").c_str(), bbs.Host("BBS/IN/BIG.ZIP").c_str()), 0);
  // The rename kept the data's size and date, which is why the index below has BIG.ZIP with 7
  // bytes at 08:00, not the 9 bytes named in the header.
  unlink(bbs.Host("BBS/IN/0123abcd.hr").c_str());
  writer.Close();
  test::SetTime(bbs.Host("BBS/IN/FRESH.ZIP"), "02-11-1994 08:04");
  r = bbs.Run({"DUP7"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.find("Left alone"), std::string::npos) << r.output;
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/IN")), std::vector<std::string>{});
  // The second run's records stand before OLD.ZIP from the first, and among themselves run by file
  // time, not by name: HELD.ZIP at 08:02 precedes FRESH.ZIP at 08:04.
  EXPECT_EQ(
      bbs.FileLines("BBS/IDX/SKAV.IDX"),
      (std::vector<std::string>{
          "BIG.ZIP                  7 02-11-94  08:00   New  Saturday   02-12-94  21:05:09",
          "HELD.ZIP                 4 02-11-94  08:02   New  Saturday   02-12-94  21:05:09",
          "FRESH.ZIP                5 02-11-94  08:04   New  Saturday   02-12-94  21:05:09",
          "OLD.ZIP                  3 02-11-94  08:03   New  Saturday   02-12-94  21:05:09"}));
}

// In the first case only the open file stays and its neighbour moves, 1 of 2. In the second the
// open data file also holds back its finished TIC file, 0 of 2, since the pair must travel
// together.
TEST(LeftAlone, MovLeavesAFileStillWrittenAndATicWhoseDataIsStillWritten) {
  const struct {
    const char* what;
    std::vector<std::string> command;
    std::vector<std::string> hold;  // name, then its date
    const char* open;               // held open for writing
    std::vector<std::string> screen;
    std::vector<std::string> stays;
  } cases[] = {
      {"files",
       {"MOV"},
       {"0000FFFF.WE1", "02-01-1994 08:00", "0000FFFF.WE2", "02-01-1994 08:01"},
       "0000FFFF.WE1",
       {"* Left alone: 0000FFFF.WE1 still arriving (open for writing)",
        "Moving file to C:\\BBS\\TOSS\\0000FFFF.WE2", "", " 1 of 2 file(s) processed..."},
       {"0000FFFF.WE1"}},
      {"a TIC pair",
       {"MOV", "-fTIC"},
       {"NODEDIFF.TIC", "02-01-1994 08:00", "NODELIST.A45", "02-01-1994 07:00"},
       "NODELIST.A45",
       {"* Left alone: NODELIST.A45 still arriving (open for writing)",
        "NODEDIFF.TIC waits since 02-01-94 08:00: NODELIST.A45 still arriving (open for w",
        "riting)", "", " 0 of 2 TIC file(s) processed..."},
       {"NODEDIFF.TIC", "NODELIST.A45"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::MovBbs bbs;
    // The list is flat, so each step of two takes a name and its date. A TIC file gets text naming
    // NODELIST.A45, which ties it to the data file that is held open.
    for (size_t i = 0; i < c.hold.size(); i += 2)
      bbs.Hold(c.hold[i],
               c.hold[i].ends_with(".TIC") ? "Area NODELIST\r\nFile NODELIST.A45\r\n" : "x",
               c.hold[i + 1]);
    // Opened only after the files are put in place, because the writer cannot create one.
    Writer writer(bbs.Host(std::string("BBS/HOLD/") + c.open));
    ASSERT_GE(writer.fd, 0);
    test::RunResult r = bbs.Run(c.command);
    ASSERT_EQ(r.status, 0) << r.output;
    // The waiting message is split after 80 characters, "(open for w" and "riting)", because the
    // screen wraps it at its right edge.
    EXPECT_TRUE(HasLines(ScreenLines(r.screen), c.screen)) << r.screen;  // from row 8 on
    std::vector<std::string> log = bbs.LogLines();
    EXPECT_EQ(test::CountOf(log, std::string(" 02-12-94 14:05 Op=Left ") + c.open +
                                     " still arriving (open for writing)"),
              1);
    EXPECT_EQ(test::ListDir(bbs.Host("BBS/HOLD")), c.stays);
  }
}

}  // namespace
}  // namespace skav
