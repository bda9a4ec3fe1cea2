// SPDX-License-Identifier: GPL-2.0-or-later
#include "config/config.h"
#include "events/events_internal.h"
#include "platform/platform.h"
#include "support/run_state.h"

namespace skav {
namespace {

// The rows fit hours read from columns 1-2 and minutes from columns 4-5, with no search for the
// colon. "9:30" therefore gives 9 hours and the lone "0" in column 4, which is 540 and not 570,
// while " 7: 5" gives 7 * 60 + 5 = 425. Seconds are ignored, and text that is no number counts as
// 0.
TEST(MinutesOf, HoursAndMinutesByColumns) {
  struct Case {
    std::string text;
    double minutes;
  };
  const Case cases[] = {
      {"08:00", 480}, {"22:00", 1320}, {"23:59:59", 1439}, {"00:30:00", 30}, {"9:30", 540},
      {"8", 480},     {"", 0},         {"ab:cd", 0},       {"12:3", 723},    {" 7: 5", 425},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MinutesOf(c.text), c.minutes);
  }
}

class BbsStartTest : public test::RunStateTest {
 protected:
  void SetUp() override {
    RunStateTest::SetUp();
    test::MakeDirs(Path("IDX"));
    test::MakeDirs(Path("SEM"));
    test::Settings().INDEX_DIR = "C:\\IDX\\";
    test::Settings().SEM_DIR = "C:\\SEM\\";
  }

  void At(const std::string& time) { InitWith({"SKAV_CLOCK=02-12-1994 " + time}); }
  // The signal is the presence of the file; its contents play no part.
  bool Signalled() { return test::Exists(Path("SEM/RUNBBS.NOW")); }
};

// With neither REC_ALL nor a window set, a signal file that is already there must survive, and no
// receipt list may be made.
TEST_F(BbsStartTest, UnusedSettingsLeaveEverythingAlone) {
  test::WriteFile(Path("SEM/RUNBBS.NOW"), "");
  SignalBbsStart();
  EXPECT_TRUE(Signalled());
  EXPECT_FALSE(test::Exists(Path("IDX/RECEIVED.NOT")));
}

// No window is set, so REC_ALL alone decides. A missing or zero-byte list means that everything
// has arrived, but one holding only blank lines still counts as awaiting mail.
TEST_F(BbsStartTest, AllMailReceivedStartsTheBbsAtAnyHour) {
  test::Settings().REC_ALL = true;
  const char* const states[] = {nullptr, "", "\r\n  \r\n"};  // nullptr: missing
  for (const char* received : states) {
    SCOPED_TRACE(received ? received : "missing");
    std::remove(Path("IDX/RECEIVED.NOT").c_str());
    std::remove(Path("SEM/RUNBBS.NOW").c_str());
    if (received) test::WriteFile(Path("IDX/RECEIVED.NOT"), received);
    At("03:17:00");
    SignalBbsStart();
    // The null test must come first: building a std::string from a null pointer is undefined.
    EXPECT_EQ(Signalled(), received == nullptr || std::string(received).empty());
    EXPECT_EQ(test::ReadFile(Path("IDX/RECEIVED.NOT")), received ? received : "");
  }
}

TEST_F(BbsStartTest, MailStillAwaitedLeavesTheDecisionToTheWindow) {
  test::Settings().REC_ALL = true;
  test::WriteFile(Path("IDX/RECEIVED.NOT"), "\r\nA.ZIP\r\n");
  // Planted so that the first call has to remove it: A.ZIP is still awaited and there is no window
  // yet.
  test::WriteFile(Path("SEM/RUNBBS.NOW"), "");
  At("08:30:00");
  SignalBbsStart();
  EXPECT_FALSE(Signalled());
  test::Settings().START_BBS = "08:00";
  test::Settings().BBS_RUN = 1;
  SignalBbsStart();
  EXPECT_TRUE(Signalled());
  EXPECT_EQ(test::ReadFile(Path("SEM/RUNBBS.NOW")), "");
}

// Times compare as whole minutes. 08:00 for 1 hour runs from 480 to 540, so 09:00:59 (540) is
// inside and 09:01:00 (541) is not. 22:00 for 4 hours runs to 1560, which the clock never reaches,
// as it falls back to 0 at midnight.
TEST_F(BbsStartTest, TimeWindowIncludesBothEndsAndStopsAtMidnight) {
  struct Case {
    std::string start;
    double hours;
    std::string now;
    bool signalled;
  };
  const Case cases[] = {
      {"08:00", 1, "07:59:59", false}, {"08:00", 1, "08:00:00", true},
      {"08:00", 1, "09:00:59", true},  {"08:00", 1, "09:01:00", false},
      {"22:00", 4, "21:59:00", false}, {"22:00", 4, "22:00:00", true},
      {"22:00", 4, "23:59:59", true},  {"22:00", 4, "00:00:00", false},
      {"22:00", 4, "00:30:00", false}, {"22:00", 4, "01:59:00", false},
      {"08:00", 0.5, "08:30:00", true}, {"08:00", 0.5, "08:31:00", false},
      {"9:30", 1, "08:59:00", false},  {"9:30", 1, "09:00:00", true},  // starts at 9:00
      {"9:30", 1, "10:00:00", true},   {"9:30", 1, "10:01:00", false},
      {"08:00", 0, "08:00:00", false}, {"08:00", -1, "08:00:00", false},
      {"", 2, "00:00:00", false},      {"xx", 24, "23:59:00", true},  // starts at 0:00
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start + " for " + std::to_string(c.hours) + " hours at " + c.now);
    // Every false row thus proves a removal. That includes rows with no usable window, such as 0
    // hours or an empty start, where one of the two settings is still filled in.
    test::WriteFile(Path("SEM/RUNBBS.NOW"), "");  // left by an earlier run
    test::Settings().START_BBS = c.start;
    test::Settings().BBS_RUN = c.hours;
    At(c.now);
    SignalBbsStart();
    EXPECT_EQ(Signalled(), c.signalled);
    EXPECT_FALSE(test::Exists(Path("IDX/RECEIVED.NOT")));  // REC_ALL is off
  }
}

TEST_F(BbsStartTest, DirectoryThatCannotBeWrittenIsAFailure) {
  struct Case {
    std::string blocked;  // made a directory, so that it cannot be opened
    bool recAll;
    std::string failure;
  };
  const Case cases[] = {
      {"SEM/RUNBBS.NOW", false,
       "SKAV: Path/File access error (75) opening C:\\SEM\\RUNBBS.NOW"},
      {"IDX/RECEIVED.NOT", true,
       "SKAV: Path/File access error (75) opening C:\\IDX\\RECEIVED.NOT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocked);
    test::MakeDirs(Path(c.blocked));
    test::Settings().REC_ALL = c.recAll;
    // A window from 0 to 1440 minutes holds every time of day, so the signal is due whatever the
    // clock says.
    test::Settings().START_BBS = "00:00";
    test::Settings().BBS_RUN = 24;
    std::string failure;
    EXPECT_EQ(test::EndStatus([] { SignalBbsStart(); }, &failure), 1);
    EXPECT_EQ(failure, c.failure + " (host path " + Path(c.blocked) + ")");
    // Removes the empty directory, so that the next row meets only its own obstacle.
    std::remove(Path(c.blocked).c_str());
  }
  // REC_ALL is still on from the last row and RECEIVED.NOT is gone, so the signal is due again. A
  // missing directory gives error 76, where a blocked file gave 75.
  test::Settings().SEM_DIR = "C:\\NOSUCH\\";
  std::string failure;
  EXPECT_EQ(test::EndStatus([] { SignalBbsStart(); }, &failure), 1);
  EXPECT_EQ(failure, "SKAV: Path not found (76) opening C:\\NOSUCH\\RUNBBS.NOW (host path " +
                         Path("NOSUCH/RUNBBS.NOW") + ")");
}

}  // namespace
}  // namespace skav
