// SPDX-License-Identifier: GPL-2.0-or-later
// Which listed files are still arriving: a mailer's partial-receive files, a file open for
// writing, a file changed seconds ago; and the texts of the line that says so.
#include "services/arrival.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "support/support.h"

namespace skav {
namespace {

class ArrivalTest : public test::PlatformTest {
 protected:
  // A file dated `secondsAgo` before now on the real clock (negative: ahead of it).
  void WriteAged(const std::string& name, long secondsAgo) {
    test::WriteFile(Path("IN/" + name), "data");
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - secondsAgo;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    utimensat(AT_FDCWD, Path("IN/" + name).c_str(), times, 0);
  }
};

TEST_F(ArrivalTest, PartialReceiveFilesAreKnownByTheirPartner) {
  test::MakeDirs(Path("IN"));
  for (const char* name : {"0123abcd.hr", "0123abcd.dt", "NODE.DT", "node.Hr", "FEEDF00D.HR",
                           "README.HR", "CAFEBABE.DT", "FILES.ZIP", "DATA.DT"})
    test::WriteFile(Path("IN/") + name, "x");
  const struct {
    const char* name;
    bool partial;
  } cases[] = {
      {"0123ABCD.DT", true},  // binkd's pair, in lower case on the host
      {"0123ABCD.HR", true},
      {"NODE.DT", true},  // any pair of one base name
      {"NODE.HR", true},
      {"FEEDF00D.HR", true},   // binkd's header whose data is not there (yet, or any more)
      {"README.HR", false},    // a lone header that is not binkd's name
      {"CAFEBABE.DT", false},  // data without its header: binkd can no longer find it
      {"DATA.DT", false},
      {"FILES.ZIP", false},
      {"0123ABCG.HR", false},  // G is no hex digit, and there is no 0123ABCG.DT
      {".HR", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPartialReceive("C:\\IN\\", c.name), c.partial) << c.name;
}

TEST_F(ArrivalTest, TheFirstRuleThatHoldsGivesTheReason) {
  test::MakeDirs(Path("IN"));
  WriteAged("OLD.ZIP", 3 * 3600);
  WriteAged("NEW.ZIP", 60);
  WriteAged("AHEAD.ZIP", -60);         // a clock a little off
  WriteAged("FUTURE.ZIP", -7 * 3600);  // far ahead: it would never settle
  WriteAged("12345678.DT", 60);
  WriteAged("12345678.HR", 60);
  WriteAged("OPEN.ZIP", 3 * 3600);
  int writer = open(Path("IN/OPEN.ZIP").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(writer, 0);
  const struct {
    const char* name;
    long long settle;
    Arrival state;
  } cases[] = {
      {"OLD.ZIP", 3600, Arrival::Arrived},
      {"NEW.ZIP", 3600, Arrival::RecentlyChanged},
      {"NEW.ZIP", 0, Arrival::Arrived},  // 0 switches the wait off
      {"NEW.ZIP", 30, Arrival::Arrived},
      {"AHEAD.ZIP", 3600, Arrival::RecentlyChanged},
      {"FUTURE.ZIP", 3600, Arrival::Arrived},
      {"12345678.DT", 3600, Arrival::PartialReceive},
      {"12345678.HR", 0, Arrival::PartialReceive},
      {"OPEN.ZIP", 0, Arrival::OpenForWriting},
      {"MISSING.ZIP", 3600, Arrival::Arrived},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckArrival("C:\\IN\\", c.name, {c.settle}).state, c.state)
        << c.name << " " << c.settle;
  close(writer);
  EXPECT_EQ(CheckArrival("C:\\IN\\", "OPEN.ZIP", {3600}).state, Arrival::Arrived);

  // The seconds are the real clock's, whatever SKAV_CLOCK says; a loaded machine adds some.
  InitWith({"SKAV_CLOCK=02-12-1994 21:05:09"});
  ArrivalCheck fresh = CheckArrival("C:\\IN\\", "NEW.ZIP", {3600});
  EXPECT_GE(fresh.secondsAgo, 60);
  EXPECT_LT(fresh.secondsAgo, 600);
  EXPECT_EQ(CheckArrival("C:\\IN\\", "AHEAD.ZIP", {3600}).secondsAgo, 0);
}

// -w: after the mailer's session, the run's own user's files that no process holds open are
// whole at once; another user's file still settles, and the other rules hold as before.
TEST_F(ArrivalTest, AfterTheSessionOnlyTheRunsOwnFilesSkipTheWait) {
  test::MakeDirs(Path("IN"));
  WriteAged("MINE.ZIP", 5);
  WriteAged("THEIRS.ZIP", 5);
  WriteAged("OPEN.ZIP", 5);
  WriteAged("12345678.DT", 5);
  WriteAged("12345678.HR", 5);
  bool otherUser = geteuid() == 0 && chown(Path("IN/THEIRS.ZIP").c_str(), 64000, 64000) == 0;
  int writer = open(Path("IN/OPEN.ZIP").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(writer, 0);
  const Settling ended = {3600, true};
  EXPECT_EQ(CheckArrival("C:\\IN\\", "MINE.ZIP", ended).state, Arrival::Arrived);
  if (otherUser) {
    EXPECT_EQ(CheckArrival("C:\\IN\\", "THEIRS.ZIP", ended).state, Arrival::RecentlyChanged);
  }
  EXPECT_EQ(CheckArrival("C:\\IN\\", "OPEN.ZIP", ended).state, Arrival::OpenForWriting);
  EXPECT_EQ(CheckArrival("C:\\IN\\", "12345678.DT", ended).state, Arrival::PartialReceive);
  EXPECT_EQ(CheckArrival("C:\\IN\\", "MINE.ZIP", {3600}).state, Arrival::RecentlyChanged);
  close(writer);
}

TEST(ArrivalTexts, TheLineOfAFileLeftAlone) {
  const struct {
    Arrival state;
    long long secondsAgo;
    const char* line;
  } cases[] = {
      {Arrival::PartialReceive, 0, "* Left alone: 0123ABCD.DT still arriving (partial receive)"},
      {Arrival::OpenForWriting, 0, "* Left alone: 0123ABCD.DT still arriving (open for writing)"},
      {Arrival::RecentlyChanged, 0,
       "* Left alone: 0123ABCD.DT still arriving (changed 0 seconds ago)"},
      {Arrival::RecentlyChanged, 1,
       "* Left alone: 0123ABCD.DT still arriving (changed 1 second ago)"},
      {Arrival::RecentlyChanged, 12,
       "* Left alone: 0123ABCD.DT still arriving (changed 12 seconds ago)"},
  };
  for (const auto& c : cases) {
    ArrivalCheck check;
    check.state = c.state;
    check.secondsAgo = c.secondsAgo;
    EXPECT_EQ(LeftAloneText("0123ABCD.DT", check), c.line);
  }
}

}  // namespace
}  // namespace skav
