// SPDX-License-Identifier: GPL-2.0-or-later
// Host names that are no DOS names, through whole runs: DUP and MOV know such a file by its DOS
// alias (in the index, the logs, the alarms) and the file keeps its own name wherever it goes.
// The alias numbers were worked out from FNV-1a-32 of each host name, mod 999, plus 1:
//   fsxnet_weekly_nodelist.zip 476   fsxnet_daily_nodelist.zip 205   DUPE.ZIP.1 431
//   games.zip 464 (the case twin of GAMES.ZIP)   café.zip 867   weekly news.zip 693
//   fsxnet_aala_nodelist.zip 476, as fsxnet_weekly_nodelist.zip and fsxnet\ako.zip
//   weekly_ciq.zip 693, as weekly news.zip
//   report_20_final.zip 113, as report_32_final.zip
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "mov_support.h"

namespace skav {
namespace {

using Lines = test::LineList;
using test::Listing;
using test::RunLog;

const std::string kIn = "C:\\BBS\\IN\\";
const std::string kHold = "C:\\BBS\\HOLD\\";
const std::string kToss = "C:\\BBS\\TOSS\\";
const std::string kCafe = "caf\xC3\xA9.zip";

struct Arrival {
  std::string name;
  std::string content;
  std::string when;  // 02-11-1994, or the time on 02-12-1994 of a later arrival
  std::string alias;
};

const Arrival kArrivals[] = {
    {"fsxnet_weekly_nodelist.zip", "nodelist 1349\n", "08:00", "FSXN~476.ZIP"},
    {"DUPE.ZIP", "first dupe", "08:01", "DUPE.ZIP"},
    {"DUPE.ZIP.1", "second dupe", "08:02", "DUPE~431.1"},  // binkd's rename of a second DUPE.ZIP
    {"GAMES.ZIP", "GAMES", "08:03", "GAMES.ZIP"},
    {"games.zip", "games!!", "08:04", "GAME~464.ZIP"},
    {kCafe, "caf\xC3\xA9", "08:05", "CAF_~867.ZIP"},
    {"weekly news.zip", "news", "08:06", "WEEK~693.ZIP"},
};
const Arrival kDaily = {"fsxnet_daily_nodelist.zip", "daily 0413\n", "06:00", "FSXN~205.ZIP"};

std::string Note(const Arrival& a) {
  return a.alias == a.name ? "" : " (host name: " + a.name + ")";
}

std::string Day(const Arrival& a) { return &a == &kDaily ? "02-12-94" : "02-11-94"; }

std::string ListingOf(const Arrival& a) {
  return Listing(a.alias, std::to_string(a.content.size()), Day(a), a.when);
}

std::string Record(const Arrival& a) {
  return ListingOf(a) + "  New  Saturday   02-12-94  14:05:00";
}

void Arrive(test::MovBbs& bbs, const Arrival& a) {
  bbs.Put("BBS/IN/" + a.name, a.content, (&a == &kDaily ? "02-12-1994 " : "02-11-1994 ") + a.when);
}

// The check's opening lines, `files`, and the counts.
Lines DupWork(const Lines& files, int added, int duplicated, int changed = 0, int stopped = 0) {
  Lines work = {" Deleting C:\\BBS\\IDX\\SKAV.IDX entries over 5 days old.",
                " Duplicate checking " + kIn + "*.*", " Using C:\\BBS\\IDX\\SKAV.IDX", " "};
  work.insert(work.end(), files.begin(), files.end());
  work.insert(work.end(),
              {" ", "  " + std::to_string(added) + "            File(s) New",
               "  " + std::to_string(duplicated) + "            File(s) Duplicated",
               "  " + std::to_string(changed) + "            File(s) Changed",
               "  " + std::to_string(stopped) + "            File(s) Overwrites Stopped !"});
  return work;
}

// The last `lines` lines of the system log.
Lines LogTail(const test::Bbs& bbs, size_t lines) {
  Lines log = bbs.LogLines();
  return Lines(log.end() - static_cast<long>(std::min(lines, log.size())), log.end());
}

std::string Padded(const std::string& name) { return name + std::string(14 - name.size(), ' '); }

// Seven arrivals moved into HOLD under their aliases; the same seven again the next time are
// known by the same aliases and deleted as duplicates, while a new long name that sorts before
// fsxnet_weekly_nodelist.zip takes its own number and changes no other alias; MOV then carries
// all of them into TOSS under their own names.
TEST(AliasRuns, DupTwiceThenMovToToss) {
  test::MovBbs bbs;
  for (const Arrival& a : kArrivals) Arrive(bbs, a);
  test::RunResult first = bbs.Run({"DUP"});
  ASSERT_EQ(first.status, 0);
  Lines moved, screen, records;
  for (const Arrival& a : kArrivals) {
    moved.push_back("  + Moving file to " + kHold + a.alias + Note(a));
    screen.push_back(Padded(a.alias) + "+ Moving file to " + kHold + a.alias);
    records.push_back(Record(a));
  }
  EXPECT_EQ(bbs.LogLines(), RunLog("DUP", DupWork(moved, 7, 0)));
  EXPECT_TRUE(test::HasLines(test::ScreenLines(first.output), screen)) << first.output;
  EXPECT_EQ(bbs.FileLines("BBS/IDX/SKAV.IDX"), records);
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/IN")), Lines{});
  const Lines kHeld = {"DUPE.ZIP",  "DUPE.ZIP.1", "GAMES.ZIP",      kCafe,
                       "fsxnet_weekly_nodelist.zip", "games.zip", "weekly news.zip"};
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/HOLD")), kHeld);
  for (const Arrival& a : kArrivals) EXPECT_EQ(bbs.Content("BBS/HOLD/" + a.name), a.content);

  // The mailer delivers the seven again, and one more long name.
  for (const Arrival& a : kArrivals) Arrive(bbs, a);
  Arrive(bbs, kDaily);
  test::RunResult second = bbs.Run({"DUP"});
  ASSERT_EQ(second.status, 0);
  Lines pass;
  for (const Arrival& a : kArrivals)
    pass.push_back("  - Deleting duplicate file " + a.alias + Note(a));
  pass.push_back("  + Moving file to " + kHold + "FSXN~205.ZIP" + Note(kDaily));
  Lines work = DupWork(pass, 1, 7);
  Lines expected = RunLog("DUP", work);
  EXPECT_EQ(LogTail(bbs, expected.size()), expected);
  screen.clear();
  for (const Arrival& a : kArrivals)
    screen.push_back(Padded(a.alias) + "- Deleting duplicate file " + a.alias);
  screen.push_back("FSXN~205.ZIP  + Moving file to " + kHold + "FSXN~205.ZIP");
  EXPECT_TRUE(test::HasLines(test::ScreenLines(second.output), screen)) << second.output;
  records.insert(records.begin(), Record(kDaily));
  EXPECT_EQ(bbs.FileLines("BBS/IDX/SKAV.IDX"), records);
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/IN")), Lines{});
  Lines held = kHeld;
  held.insert(held.begin() + 4, "fsxnet_daily_nodelist.zip");
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/HOLD")), held);

  // MOV lists HOLD in date order, under the same aliases.
  size_t before = bbs.LogLines().size();
  ASSERT_EQ(bbs.Run({"MOV", "-F*.*"}).status, 0);
  Lines ops = {" Trying to move all file(s) matching filespec *.*", " " + test::kHoldToToss, " "};
  Lines movLog;
  std::vector<const Arrival*> order;
  for (const Arrival& a : kArrivals) order.push_back(&a);
  order.push_back(&kDaily);
  for (const Arrival* a : order) {
    ops.push_back(" 02-12-94 14:05 Op=Move " + a->alias + " to " + kToss + Note(*a));
    movLog.push_back("02-12 14:05 Move " + kToss + ListingOf(*a));
  }
  ops.insert(ops.end(), {" ", " 8 of 8 file(s) processed..."});
  Lines log = bbs.LogLines();
  EXPECT_EQ(Lines(log.begin() + static_cast<long>(before), log.end()), RunLog("MOV -F*.*", ops));
  EXPECT_EQ(bbs.LogLines("SMOV.LOG"), movLog);
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/HOLD")), Lines{});
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/TOSS")), held);
  for (const Arrival* a : order) EXPECT_EQ(bbs.Content("BBS/TOSS/" + a->name), a->content);
  EXPECT_FALSE(bbs.Exists("BBS/IDX/S-ALARM.MSG"));
}

// Case twins, the lower-case one older, on the same drive and across drives: games.zip
// (GAME~464.ZIP beside GAMES.ZIP) arrives first under its host name, where it is GAMES.ZIP
// alone, and counts as placed; GAMES.ZIP then meets that name and is diverted. Each file ends
// in one place and no failure is reported, by DUP into HOLD_DIR and by MOV into TOSS_DIR.
TEST(AliasRuns, CaseTwinsEndInOnePlaceOnEitherDrive) {
  const struct {
    const char* what;
    std::string hold, holdDir, toss, tossDir, dupVerb, movOp;
    std::string safeLine;  // a diversion by copy has never had a leading blank
  } routes[] = {
      {"the same drive", kHold, "BBS/HOLD", kToss, "BBS/TOSS", "Moving", "Move",
       " 02-12-94 14:05 Op=Safe GAMES.ZIP to C:\\BBS\\SAFE\\"},
      {"other drives", "D:\\HOLD\\", "D/HOLD", "E:\\TOSS\\", "E/TOSS", "Copying", "Copy",
       "02-12-94 14:05 Op=Safe GAMES.ZIP to C:\\BBS\\SAFE\\"},
  };
  for (const auto& route : routes) {
    SCOPED_TRACE(route.what);
    test::MovBbs bbs;
    test::MakeDirs(bbs.Host(route.holdDir));
    test::MakeDirs(bbs.Host(route.tossDir));
    bbs.Configure({"HOLD_DIR=" + route.hold, "TOSS_DIR=" + route.toss});
    Lines drives = {"SKAV_DRIVE_D=" + bbs.Host("D"), "SKAV_DRIVE_E=" + bbs.Host("E")};
    bbs.Put("BBS/IN/games.zip", "twin", "02-11-1994 08:00");
    bbs.Put("BBS/IN/GAMES.ZIP", "capitals", "02-11-1994 08:01");
    ASSERT_EQ(bbs.Run({"DUP"}, drives).status, 0);
    Lines log = bbs.LogLines();
    EXPECT_TRUE(test::HasLines(log, {"  + " + route.dupVerb + " file to " + route.hold +
                                         "GAME~464.ZIP (host name: games.zip)",
                                     "  ! Stopped Overwrite of " + route.hold + "GAMES.ZIP"}));
    EXPECT_EQ(test::ListDir(bbs.Host("BBS/IN")), Lines{});
    EXPECT_EQ(test::ListDir(bbs.Host(route.holdDir)), Lines{"games.zip"});
    EXPECT_EQ(bbs.Content(route.holdDir + "/games.zip"), "twin");
    EXPECT_EQ(bbs.Content("BBS/SAFE/GAMES.ZIP"), "capitals");
    EXPECT_EQ(bbs.FileLines("BBS/IDX/SKAV.IDX").size(), 2u);

    // Both again, straight into HOLD_DIR, for MOV.
    std::filesystem::rename(bbs.Host("BBS/SAFE/GAMES.ZIP"), bbs.Host(route.holdDir + "/GAMES.ZIP"));
    test::SetTime(bbs.Host(route.holdDir + "/GAMES.ZIP"), "02-11-1994 08:01");
    ASSERT_EQ(bbs.Run({"MOV", "-F*.*"}, drives).status, 0);
    log = bbs.LogLines();
    EXPECT_TRUE(test::HasLines(
        log, {" 02-12-94 14:05 Op=" + route.movOp + " GAME~464.ZIP to " + route.toss +
                  " (host name: games.zip)",
              route.safeLine}));
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) { return line.find("Op=Fail") != line.npos; }),
              0);
    EXPECT_EQ(test::ListDir(bbs.Host(route.holdDir)), Lines{});
    EXPECT_EQ(test::ListDir(bbs.Host(route.tossDir)), Lines{"games.zip"});
    EXPECT_EQ(bbs.Content(route.tossDir + "/games.zip"), "twin");
    EXPECT_EQ(bbs.Content("BBS/SAFE/GAMES.ZIP"), "capitals");
  }
}

// fsxnet_aala_nodelist.zip wants the number of fsxnet_weekly_nodelist.zip; arriving alone after
// it, it is known by the same alias, but the host name recorded for that alias is another: a new
// file, under the next alias that no record holds (FSXN~477.ZIP). In HOLD_DIR, where the two
// meet, the first in byte order has 476 again. A diversion by MOV names the host name as a move
// does.
TEST(AliasRuns, OneAliasOnTwoDaysIsTwoFiles) {
  test::MovBbs bbs;
  bbs.Put("BBS/IN/fsxnet_weekly_nodelist.zip", "nodelist 1349\n", "02-11-1994 08:00");
  ASSERT_EQ(bbs.Run({"DUP"}).status, 0);
  bbs.Put("BBS/IN/fsxnet_aala_nodelist.zip", "aala 0001\n", "02-12-1994 06:00");
  test::RunResult second = bbs.Run({"DUP"});
  ASSERT_EQ(second.status, 0);
  Lines expected = RunLog("DUP", DupWork({"  + Moving file to " + kHold +
                                              "FSXN~477.ZIP (host name: fsxnet_aala_nodelist.zip)"},
                                          1, 0));
  EXPECT_EQ(LogTail(bbs, expected.size()), expected);
  EXPECT_TRUE(test::HasLines(test::ScreenLines(second.output),
                             {"FSXN~477.ZIP  + Moving file to " + kHold + "FSXN~477.ZIP"}))
      << second.output;
  const std::string recorded = "  New  Saturday   02-12-94  14:05:00";
  const std::string aala = Listing("FSXN~477.ZIP", "10", "02-12-94", "06:00") + recorded;
  const std::string weekly = Listing("FSXN~476.ZIP", "14", "02-11-94", "08:00") + recorded;
  EXPECT_EQ(bbs.FileLines("BBS/IDX/SKAV.IDX"), (Lines{aala, weekly}));
  EXPECT_EQ(bbs.FileLines("BBS/IDX/SKAV.LFN"),
            (Lines{weekly + " 26 fsxnet_weekly_nodelist.zip",
                   aala + " 24 fsxnet_aala_nodelist.zip"}));
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/HOLD")),
            (Lines{"fsxnet_aala_nodelist.zip", "fsxnet_weekly_nodelist.zip"}));

  bbs.Hold("weekly news.zip", "news", "02-11-1994 09:00");
  bbs.Put("BBS/TOSS/weekly news.zip", "older news", "02-10-1994 09:00");
  ASSERT_EQ(bbs.Run({"MOV", "-F*.*"}).status, 0);
  expected = RunLog(
      "MOV -F*.*",
      {" Trying to move all file(s) matching filespec *.*", " " + test::kHoldToToss, " ",
       " 02-12-94 14:05 Op=Move FSXN~477.ZIP to " + kToss +
           " (host name: fsxnet_weekly_nodelist.zip)",
       " 02-12-94 14:05 Op=Safe WEEK~693.ZIP to C:\\BBS\\SAFE\\ (host name: weekly news.zip)",
       " 02-12-94 14:05 Op=Move FSXN~476.ZIP to " + kToss +
           " (host name: fsxnet_aala_nodelist.zip)",
       " ", " 3 of 3 file(s) processed..."});
  EXPECT_EQ(LogTail(bbs, expected.size()), expected);
  EXPECT_EQ(bbs.LogLines("SMOV.LOG"),
            (Lines{"02-12 14:05 Move " + kToss + Listing("FSXN~477.ZIP", "14", "02-11-94", "08:00"),
                   "02-12 14:05 Safe C:\\BBS\\SAFE\\" +
                       Listing("WEEK~693.ZIP", "4", "02-11-94", "09:00"),
                   "02-12 14:05 Move " + kToss +
                       Listing("FSXN~476.ZIP", "10", "02-12-94", "06:00")}));
  EXPECT_EQ(bbs.FileLines("BBS/IDX/S-ALARM.MSG"),
            (Lines{"On 02-12-94 at 14:05 WEEK~693.ZIP was placed in the Safe Directory"}));
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/SAFE")), (Lines{"weekly news.zip"}));
  EXPECT_EQ(bbs.Content("BBS/SAFE/weekly news.zip"), "news");
  EXPECT_EQ(bbs.Content("BBS/TOSS/weekly news.zip"), "older news");
  EXPECT_EQ(bbs.Content("BBS/TOSS/fsxnet_aala_nodelist.zip"), "aala 0001\n");
}

// report_20_final.zip and report_32_final.zip both want REPO~113.ZIP. Of the same size and
// minute, the second is no duplicate of the first: its host name is another, so it is a new file
// under REPO~114.ZIP, the next alias no record holds. Each is then known by its own record,
// whichever alias its inbound directory gives it: beside each other (113 and 114), and alone
// (both 113).
TEST(AliasRuns, TwoLongNamesOfOneAliasAreTwoFiles) {
  const std::string first = "report_20_final.zip";
  const std::string second = "report_32_final.zip";
  const std::string firstNote = " (host name: " + first + ")";
  const std::string secondNote = " (host name: " + second + ")";
  test::MovBbs bbs;
  const struct {
    Lines arrivals;
    Lines pass;
    int added, duplicated;
  } runs[] = {
      {{first}, {"  + Moving file to " + kHold + "REPO~113.ZIP" + firstNote}, 1, 0},
      {{second}, {"  + Moving file to " + kHold + "REPO~114.ZIP" + secondNote}, 1, 0},
      {{first, second},
       {"  - Deleting duplicate file REPO~113.ZIP" + firstNote,
        "  - Deleting duplicate file REPO~114.ZIP" + secondNote},
       0, 2},
      {{second}, {"  - Deleting duplicate file REPO~114.ZIP" + secondNote}, 0, 1},
      {{first}, {"  - Deleting duplicate file REPO~113.ZIP" + firstNote}, 0, 1},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.pass.front());
    for (const std::string& name : run.arrivals)
      bbs.Put("BBS/IN/" + name, name == first ? "one" : "two", "02-11-1994 08:00");
    ASSERT_EQ(bbs.Run({"DUP"}).status, 0);
    Lines expected = RunLog("DUP", DupWork(run.pass, run.added, run.duplicated));
    EXPECT_EQ(LogTail(bbs, expected.size()), expected);
    EXPECT_EQ(test::ListDir(bbs.Host("BBS/IN")), Lines{});
  }
  const std::string recorded = "  New  Saturday   02-12-94  14:05:00";
  EXPECT_EQ(bbs.FileLines("BBS/IDX/SKAV.IDX"),
            (Lines{Listing("REPO~114.ZIP", "3", "02-11-94", "08:00") + recorded,
                   Listing("REPO~113.ZIP", "3", "02-11-94", "08:00") + recorded}));
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/HOLD")), (Lines{first, second}));
  EXPECT_EQ(bbs.Content("BBS/HOLD/" + first), "one");
  EXPECT_EQ(bbs.Content("BBS/HOLD/" + second), "two");
  EXPECT_FALSE(bbs.Exists("BBS/IDX/S-ALARM.MSG"));
}

// Of several records of one host name the newest decides, as for a name of its own: sent again
// with its first time after a changed copy, report_20_final.zip is changed again, not deleted as
// a duplicate of its first record.
TEST(AliasRuns, TheNewestRecordOfAHostNameDecides) {
  const std::string note = " (host name: report_20_final.zip)";
  test::MovBbs bbs;
  const struct {
    std::string name, when, line;
  } runs[] = {
      {"report_20_final.zip", "08:00", "  + Moving file to " + kHold + "REPO~113.ZIP" + note},
      {"report_32_final.zip", "08:00",
       "  + Moving file to " + kHold + "REPO~114.ZIP (host name: report_32_final.zip)"},
      {"report_20_final.zip", "09:00", "  ? Changed file to C:\\BBS\\SAFE\\REPO~113.ZIP" + note},
      {"report_20_final.zip", "08:00",
       "  ? Changed file to C:\\BBS\\SAFE\\REPO~113.ZIP" + note + " (older copy replaced)"},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.line);
    bbs.Put("BBS/IN/" + run.name, "one", "02-11-1994 " + run.when);
    ASSERT_EQ(bbs.Run({"DUP"}).status, 0);
    bool changed = run.line.find("Changed") != std::string::npos;
    Lines expected = RunLog("DUP", DupWork({run.line}, changed ? 0 : 1, 0, changed ? 1 : 0));
    EXPECT_EQ(LogTail(bbs, expected.size()), expected);
  }
  EXPECT_EQ(bbs.Content("BBS/SAFE/report_20_final.zip"), "one");
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/IN")), Lines{});
}

// Where the host name cannot tell the files apart, the newcomer goes to SAFE_DIR with its alarm
// line and is never deleted: a record of its alias that has no host name (written before host
// names were kept), and a real file named like an alias whose record is a long name's.
TEST(AliasRuns, AFileThatCannotBeToldApartIsDiverted) {
  const std::string recorded = "  New  Friday     02-11-94  09:00:00";
  const struct {
    std::string what, hostName, record, hostNames, line;
  } cases[] = {
      {"a record without a host name", "report_32_final.zip",
       Listing("REPO~113.ZIP", "3", "02-11-94", "08:00") + recorded, "",
       "  ? Changed file to C:\\BBS\\SAFE\\REPO~113.ZIP (host name: report_32_final.zip)"},
      {"a real name like an alias", "REPO~113.ZIP",
       Listing("REPO~113.ZIP", "3", "02-11-94", "08:00") + recorded,
       Listing("REPO~113.ZIP", "3", "02-11-94", "08:00") + recorded + " 19 report_20_final.zip",
       "  ? Changed file to C:\\BBS\\SAFE\\REPO~113.ZIP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::MovBbs bbs;
    bbs.Put("BBS/IDX/SKAV.IDX", c.record + "\r\n", "02-11-1994 09:00");
    if (!c.hostNames.empty()) bbs.Put("BBS/IDX/SKAV.LFN", c.hostNames + "\r\n", "02-11-1994 09:00");
    bbs.Put("BBS/IN/" + c.hostName, "two", "02-11-1994 08:00");
    ASSERT_EQ(bbs.Run({"DUP"}).status, 0);
    Lines expected = RunLog("DUP", DupWork({c.line}, 0, 0, 1));
    EXPECT_EQ(LogTail(bbs, expected.size()), expected);
    EXPECT_EQ(test::ListDir(bbs.Host("BBS/SAFE")), Lines{c.hostName});
    EXPECT_EQ(bbs.Content("BBS/SAFE/" + c.hostName), "two");
    EXPECT_EQ(bbs.FileLines("BBS/IDX/S-ALARM.MSG"),
              Lines{"On 02-12-94 at 14:05 REPO~113.ZIP was placed in the Safe Directory"});
  }
}

// A thousand long names of one basis, of one size and minute, through runs of 500: the aliases
// that the inbound directory gives them shift from run to run (999 numbers, names coming and
// going), yet none is deleted as another's duplicate; sent again, each is its own duplicate.
TEST(AliasRuns, AThousandNamesOfOneBasisOverThreeRuns) {
  test::MovBbs bbs;
  auto name = [](int i) {
    char text[32];
    std::snprintf(text, sizeof text, "report_%03d_final.zip", i);
    return std::string(text);
  };
  auto deliver = [&] {
    for (int i = 0; i < 1000; ++i) bbs.Put("BBS/IN/" + name(i), name(i), "02-11-1994 08:00");
  };
  auto counts = [&] {
    Lines log = bbs.LogLines();
    return Lines(log.end() - 7, log.end() - 3);
  };
  const Lines firstRuns = {"  500          File(s) New", "  0            File(s) Duplicated",
                           "  0            File(s) Changed",
                           "  0            File(s) Overwrites Stopped !"};
  const Lines sentAgain = {"  0            File(s) New", "  500          File(s) Duplicated",
                           "  0            File(s) Changed",
                           "  0            File(s) Overwrites Stopped !"};
  deliver();
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(bbs.Run({"DUP"}).status, 0);
    EXPECT_EQ(counts(), firstRuns);
  }
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/HOLD")).size(), 1000u);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(bbs.Content("BBS/HOLD/" + name(i)), name(i)) << i;
  Lines index = bbs.FileLines("BBS/IDX/SKAV.IDX");
  std::set<std::string> aliases;
  for (const std::string& record : index) aliases.insert(record.substr(0, 12));
  EXPECT_EQ(aliases.size(), 1000u);

  deliver();
  ASSERT_EQ(bbs.Run({"DUP"}).status, 0);
  EXPECT_EQ(counts(), sentAgain);
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/IN")).size(), 500u);
  EXPECT_EQ(bbs.FileLines("BBS/IDX/SKAV.IDX"), index);
}

// Two long names that share an alias but not a directory are two files wherever they meet: in
// HOLD_DIR fsxnet_weekly_nodelist.zip is no reason to stop fsxnet_aala_nodelist.zip, and in
// SAFE_DIR a diversion replaces only an older fsxnet_aala_nodelist.zip, never the other one;
// the lines and the index still know the newcomer by its inbound alias. By rename and by copy.
TEST(AliasRuns, OneAliasNeverTakesAnotherFileInHoldOrSafe) {
  const std::string aala = "fsxnet_aala_nodelist.zip";
  const std::string weekly = "fsxnet_weekly_nodelist.zip";
  const std::string note = " (host name: " + aala + ")";
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "DUP -K" : "DUP");
    test::MovBbs bbs;
    bbs.Hold(weekly, "weekly in hold", "02-10-1994 08:00");
    bbs.Put("BBS/SAFE/" + weekly, "weekly in safe", "02-10-1994 08:00");
    const struct {
      std::string content;
      std::string time;
      std::string line;  // of the run's file in the system log
    } runs[] = {
        {"aala 1\n", "06:00",
         (keep ? "  + Copying file to " : "  + Moving file to ") + kHold + "FSXN~476.ZIP" + note},
        {"aala 22\n", "07:00", "  ? Changed file to C:\\BBS\\SAFE\\FSXN~476.ZIP" + note},
        {"aala 333\n", "08:00",
         "  ? Changed file to C:\\BBS\\SAFE\\FSXN~476.ZIP" + note + " (older copy replaced)"},
    };
    for (const auto& run : runs) {
      SCOPED_TRACE(run.line);
      bbs.Put("BBS/IN/" + aala, run.content, "02-12-1994 " + run.time);
      ASSERT_EQ(bbs.Run(keep ? Lines{"DUP", "-K"} : Lines{"DUP"}).status, 0);
      Lines expected = RunLog(keep ? "DUP -K" : "DUP",
                              DupWork({run.line}, &run == runs ? 1 : 0, 0, &run == runs ? 0 : 1));
      EXPECT_EQ(LogTail(bbs, expected.size()), expected);
    }
    const std::string recorded = "  Saturday   02-12-94  14:05:00";
    EXPECT_EQ(bbs.FileLines("BBS/IDX/SKAV.IDX"),
              (Lines{Listing("FSXN~476.ZIP", "9", "02-12-94", "08:00") + "  Chg" + recorded,
                     Listing("FSXN~476.ZIP", "8", "02-12-94", "07:00") + "  Chg" + recorded,
                     Listing("FSXN~476.ZIP", "7", "02-12-94", "06:00") + "  New" + recorded}));
    EXPECT_EQ(bbs.FileLines("BBS/IDX/S-ALARM.MSG"),
              Lines(2, "On 02-12-94 at 14:05 FSXN~476.ZIP was placed in the Safe Directory"));
    EXPECT_EQ(test::ListDir(bbs.Host("BBS/HOLD")), (Lines{aala, weekly}));
    EXPECT_EQ(bbs.Content("BBS/HOLD/" + aala), "aala 1\n");
    EXPECT_EQ(bbs.Content("BBS/HOLD/" + weekly), "weekly in hold");
    EXPECT_EQ(test::ListDir(bbs.Host("BBS/SAFE")), (Lines{aala, weekly}));
    EXPECT_EQ(bbs.Content("BBS/SAFE/" + aala), "aala 333\n");
    EXPECT_EQ(bbs.Content("BBS/SAFE/" + weekly), "weekly in safe");
    EXPECT_EQ(test::ListDir(bbs.Host("BBS/IN")), keep ? Lines{aala} : Lines{});
  }
}

// MOV likewise: fsxnet_weekly_nodelist.zip in TOSS_DIR is no collision for
// fsxnet_aala_nodelist.zip, and a diversion of weekly news.zip into SAFE_DIR leaves
// weekly_ciq.zip there, which has the same alias; the next one replaces the older copy of its
// own name. By rename and by copy.
TEST(AliasRuns, OneAliasNeverTakesAnotherFileInTossOrSafe) {
  const std::string aala = "fsxnet_aala_nodelist.zip";
  const std::string weekly = "fsxnet_weekly_nodelist.zip";
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "-K" : "");
    test::MovBbs bbs;
    bbs.Hold(aala, "aala\n", "02-11-1994 08:00");
    bbs.Hold("weekly news.zip", "news 2", "02-11-1994 09:00");
    bbs.Put("BBS/TOSS/" + weekly, "weekly in toss", "02-10-1994 08:00");
    bbs.Put("BBS/TOSS/weekly news.zip", "news 1", "02-10-1994 09:00");
    bbs.Put("BBS/SAFE/weekly_ciq.zip", "ciq", "02-10-1994 10:00");
    std::string command = keep ? "MOV -F*.* -K" : "MOV -F*.*";
    ASSERT_EQ(bbs.Run(keep ? Lines{"MOV", "-F*.*", "-K"} : Lines{"MOV", "-F*.*"}).status, 0);
    const std::string safe =
        " Op=Safe WEEK~693.ZIP to C:\\BBS\\SAFE\\ (host name: weekly news.zip)";
    // A diversion by copy has never had the leading blank.
    const std::string safeLine = (keep ? "02-12-94 14:05" : " 02-12-94 14:05") + safe;
    Lines expected = RunLog(
        command, {" Trying to move all file(s) matching filespec *.*", " " + test::kHoldToToss, " ",
                  std::string(" 02-12-94 14:05 Op=") + (keep ? "Copy" : "Move") +
                      " FSXN~476.ZIP to " + kToss + " (host name: " + aala + ")",
                  safeLine, " ", " 2 of 2 file(s) processed..."});
    EXPECT_EQ(LogTail(bbs, expected.size()), expected);
    const Lines movLog = {std::string("02-12 14:05 ") + (keep ? "Copy " : "Move ") + kToss +
                              Listing("FSXN~476.ZIP", "5", "02-11-94", "08:00"),
                          std::string("02-12 14:05 ") + (keep ? "Safe to " : "Safe ") +
                              "C:\\BBS\\SAFE\\" +
                              Listing("WEEK~693.ZIP", "6", "02-11-94", "09:00")};
    EXPECT_EQ(bbs.LogLines("SMOV.LOG"), movLog);
    EXPECT_EQ(test::ListDir(bbs.Host("BBS/TOSS")), (Lines{aala, weekly, "weekly news.zip"}));
    EXPECT_EQ(bbs.Content("BBS/TOSS/" + aala), "aala\n");
    EXPECT_EQ(bbs.Content("BBS/TOSS/" + weekly), "weekly in toss");
    EXPECT_EQ(bbs.Content("BBS/TOSS/weekly news.zip"), "news 1");
    EXPECT_EQ(test::ListDir(bbs.Host("BBS/SAFE")), (Lines{"weekly news.zip", "weekly_ciq.zip"}));
    EXPECT_EQ(bbs.Content("BBS/SAFE/weekly news.zip"), "news 2");
    EXPECT_EQ(bbs.Content("BBS/SAFE/weekly_ciq.zip"), "ciq");

    // The next weekly news.zip replaces its own older copy, and only that.
    std::filesystem::remove(bbs.Host("BBS/HOLD/" + aala));  // kept by -K
    bbs.Hold("weekly news.zip", "news 3", "02-12-1994 09:00");
    ASSERT_EQ(bbs.Run(keep ? Lines{"MOV", "-F*.*", "-K"} : Lines{"MOV", "-F*.*"}).status, 0);
    expected = RunLog(
        command, {" Trying to move all file(s) matching filespec *.*", " " + test::kHoldToToss, " ",
                  safeLine + " (older copy replaced)", " ", " 1 of 1 file(s) processed..."});
    EXPECT_EQ(LogTail(bbs, expected.size()), expected);
    EXPECT_EQ(test::ListDir(bbs.Host("BBS/SAFE")), (Lines{"weekly news.zip", "weekly_ciq.zip"}));
    EXPECT_EQ(bbs.Content("BBS/SAFE/weekly news.zip"), "news 3");
    EXPECT_EQ(bbs.Content("BBS/SAFE/weekly_ciq.zip"), "ciq");
    EXPECT_EQ(bbs.FileLines("BBS/IDX/S-ALARM.MSG"),
              Lines(2, "On 02-12-94 at 14:05 WEEK~693.ZIP was placed in the Safe Directory"));
  }
}

// A host name with "\" cannot be written in a DOS path, so the file keeps being addressed by
// its alias; where that alias is another file's, the newcomer is stopped as an overwrite and its
// diversion fails rather than take the other file's place: both stay where they are, and the
// next run tries again.
TEST(AliasRuns, ANameWithABackslashNeverReplacesTheFileOfItsAlias) {
  const std::string weekly = "fsxnet_weekly_nodelist.zip";
  test::MovBbs bbs;
  bbs.Hold(weekly, "weekly in hold", "02-10-1994 08:00");
  bbs.Put("BBS/SAFE/" + weekly, "weekly in safe", "02-10-1994 08:00");
  bbs.Put("BBS/IN/fsxnet\\ako.zip", "ako", "02-12-1994 06:00");
  ASSERT_EQ(bbs.Run({"DUP"}).status, 0);
  Lines expected = RunLog("DUP", DupWork({"  ! Stopped Overwrite of " + kHold +
                                              "FSXN~476.ZIP (host name: fsxnet\\ako.zip)",
                                          "  * Not moved: File already exists (58) renaming " +
                                              kIn + "FSXN~476.ZIP (host path " +
                                              bbs.Host("BBS/IN/fsxnet\\ako.zip") +
                                              ") to C:\\BBS\\SAFE\\FSXN~476.ZIP (host path " +
                                              bbs.Host("BBS/SAFE/" + weekly) + ")"},
                                         1, 0, 0, 1));
  EXPECT_EQ(LogTail(bbs, expected.size()), expected);
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/IN")), Lines{"fsxnet\\ako.zip"});
  EXPECT_EQ(bbs.Content("BBS/HOLD/" + weekly), "weekly in hold");
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/SAFE")), Lines{weekly});
  EXPECT_EQ(bbs.Content("BBS/SAFE/" + weekly), "weekly in safe");
  EXPECT_FALSE(bbs.Exists("BBS/IDX/S-ALARM.MSG"));
}

// A run killed at any change of the newcomer's move, then a normal run: what the killed run noted
// of the move names the newcomer's own host name in HOLD_DIR, so the file there under the same
// alias is never taken for its arrival (which would record the newcomer and delete it from the
// inbound directory as a duplicate).
TEST(AliasRuns, AKilledRunNeverTakesAnotherFileForTheArrival) {
  const std::string aala = "fsxnet_aala_nodelist.zip";
  const std::string weekly = "fsxnet_weekly_nodelist.zip";
  long n = 1;
  for (;; ++n) {
    SCOPED_TRACE("crash after change " + std::to_string(n));
    test::MovBbs bbs;
    bbs.Hold(weekly, "weekly in hold", "02-10-1994 08:00");
    bbs.Put("BBS/IN/" + aala, "aala 1\n", "02-12-1994 06:00");
    test::RunResult crashed = bbs.Run({"DUP"}, {"SKAV_CRASH_AT=" + std::to_string(n)});
    if (crashed.status == 0) break;  // the run made fewer changes than that
    ASSERT_EQ(crashed.status, 137) << crashed.output;
    ASSERT_EQ(bbs.Run({"DUP"}, {"SKAV_KEYS=1"}).status, 0);
    EXPECT_EQ(bbs.FileLines("BBS/IDX/SKAV.IDX"),
              Lines{Listing("FSXN~476.ZIP", "7", "02-12-94", "06:00") +
                    "  New  Saturday   02-12-94  14:05:00"});
    // A killed run may leave a hidden scratch file of its own, which is never listed.
    auto listed = [&](const std::string& dir) {
      Lines names = test::ListDir(bbs.Host(dir));
      std::erase_if(names, [](const std::string& name) { return name.starts_with(".skav-"); });
      return names;
    };
    EXPECT_EQ(listed("BBS/IN"), Lines{});
    EXPECT_EQ(listed("BBS/HOLD"), (Lines{aala, weekly}));
    EXPECT_EQ(bbs.Content("BBS/HOLD/" + aala), "aala 1\n");
    EXPECT_EQ(bbs.Content("BBS/HOLD/" + weekly), "weekly in hold");
    ASSERT_LT(n, 200);
  }
  EXPECT_GT(n, 3);
}

// TIC files that name their data files by long names: by FILE alone, by LFILE beside an 8.3
// FILE, and by LFILE naming the lower-case twin of a file that is there too. Each pair moves
// under the data file's alias, and the twin named is the one that goes.
TEST(AliasRuns, TicPairsWithLongNames) {
  test::MovBbs bbs;
  bbs.Hold("NODES.TIC",
           "Area FSX_NODE\r\nFile fsxnet_weekly_nodelist.zip\r\nDesc Weekly nodelist\r\n"
           "Size 14\r\n",
           "02-12-1994 08:00");
  bbs.Hold("fsxnet_weekly_nodelist.zip", "nodelist 1349\n", "02-12-1994 07:00");
  bbs.Hold("DAILY.TIC",
           "Area FSX_NODE\r\nFile FSXNET.Z46\r\nLfile fsxnet_daily_nodelist.zip\r\n"
           "Desc Daily nodelist\r\nCrc 5308fd24\r\n",
           "02-12-1994 09:00");
  bbs.Hold("fsxnet_daily_nodelist.zip", "daily 0413\n", "02-12-1994 07:01");
  bbs.Hold("GAMES.TIC", "Area GAMES\r\nFile GAMES.ZIP\r\nLfile games.zip\r\nDesc Small games\r\n",
           "02-12-1994 10:00");
  bbs.Hold("GAMES.ZIP", "GAMES", "02-12-1994 07:02");
  bbs.Hold("games.zip", "games!!", "02-12-1994 07:03");
  ASSERT_EQ(bbs.Run({"MOV", "-FTIC", "-P"}).status, 0);
  const std::string op = " 02-12-94 14:05 Op=Move ";
  EXPECT_EQ(bbs.LogLines(),
            RunLog("MOV -FTIC -P",
                   {" Trying to move all file(s) matching filespec *.TIC", " " + test::kHoldToToss,
                    " ", op + "NODES.TIC to " + kToss,
                    op + "FSXN~476.ZIP to " + kToss + " (host name: fsxnet_weekly_nodelist.zip)",
                    op + "DAILY.TIC to " + kToss,
                    op + "FSXN~205.ZIP to " + kToss + " (host name: fsxnet_daily_nodelist.zip)",
                    op + "GAMES.TIC to " + kToss,
                    op + "GAME~464.ZIP to " + kToss + " (host name: games.zip)", " ",
                    " 6 of 6 TIC file(s) processed..."}));
  const std::string move = "02-12 14:05 Move " + kToss;
  EXPECT_EQ(bbs.LogLines("SMOV.LOG"),
            (Lines{move + Listing("NODES.TIC", "79", "02-12-94", "08:00"),
                   move + "FSXN~476.ZIP   Match File for NODES.TIC",
                   move + Listing("DAILY.TIC", "100", "02-12-94", "09:00"),
                   move + "FSXN~205.ZIP   Match File for DAILY.TIC",
                   move + Listing("GAMES.TIC", "63", "02-12-94", "10:00"),
                   move + "GAME~464.ZIP   Match File for GAMES.TIC"}));
  const std::string dots(70, '.');
  EXPECT_EQ(bbs.FileLines("BBS/IDX/STIC.MSG"),
            (Lines{std::string(29, ' ') + "The Test BBS",
                   std::string(12, ' ') + "The following files were received on 02-12-1994",
                   std::string(70, '-'),
                   "File: FSXN~476.ZIP" + std::string(38, ' ') + "Area: FSX_NODE",
                   "Desc: WEEKLY NODELIST", dots,
                   "File: FSXN~205.ZIP" + std::string(38, ' ') + "Area: FSX_NODE",
                   "Desc: DAILY NODELIST", dots,
                   "File: GAME~464.ZIP" + std::string(38, ' ') + "Area: GAMES",
                   "Desc: SMALL GAMES", dots, "Total number of files 3 ", " "}));
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/TOSS")),
            (Lines{"DAILY.TIC", "GAMES.TIC", "NODES.TIC", "fsxnet_daily_nodelist.zip",
                   "fsxnet_weekly_nodelist.zip", "games.zip"}));
  EXPECT_EQ(bbs.Content("BBS/TOSS/games.zip"), "games!!");
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/HOLD")), Lines{"GAMES.ZIP"});
}

// What DIR cannot list stays where it is, named by every run with its reason; hidden files
// (a mailer's partial file, SKAV's own scratch files) are passed over in silence, and a
// subdirectory is no file at all.
TEST(AliasRuns, FilesThatCannotBeListedAreNamedAsLeftAlone) {
  test::MovBbs bbs;
  bbs.Put("BBS/IN/NEW.ZIP", "new", "02-11-1994 08:00");
  bbs.WriteFile("BBS/IN/   ", "blanks");
  bbs.WriteFile("BBS/IN/.partial.zip", "arriving");
  bbs.WriteFile("BBS/IN/.skav-1234.tmp", "scratch");
  test::MakeDirs(bbs.Host("BBS/IN/sub"));
  ASSERT_EQ(symlink("NEW.ZIP", bbs.Host("BBS/IN/link.zip").c_str()), 0);
  ASSERT_EQ(symlink("NEW.ZIP", bbs.Host("BBS/IN/evil\x1B[2J\nlink").c_str()), 0);
  ASSERT_EQ(mkfifo(bbs.Host("BBS/IN/pipe.zip").c_str(), 0666), 0);
  const Lines left = {
      "  * Left alone: \"   \" cannot be listed (no DOS name can be formed)",
      "  * Left alone: \"evil?[2J?link\" cannot be listed (not a regular file)",
      "  * Left alone: \"link.zip\" cannot be listed (not a regular file)",
      "  * Left alone: \"pipe.zip\" cannot be listed (not a regular file)",
  };
  const Lines shown = {
      "\"   \"" + std::string(9, ' ') + left[0].substr(2),
      "\"evil?[2J?link\"", left[1].substr(2),  // too long for the rest of the row
      "\"link.zip\"" + std::string(4, ' ') + left[2].substr(2),
      "\"pipe.zip\"" + std::string(4, ' ') + left[3].substr(2),
  };
  for (int run = 0; run < 2; ++run) {  // said again by each run, once
    SCOPED_TRACE(run);
    test::RunResult r = bbs.Run({"DUP"});
    ASSERT_EQ(r.status, 0);
    Lines files = left;
    if (run == 0) files.push_back("  + Moving file to " + kHold + "NEW.ZIP");
    Lines work = DupWork(files, run == 0 ? 1 : 0, 0);
    Lines expected = RunLog("DUP", work);
    EXPECT_EQ(LogTail(bbs, expected.size()), expected);
    Lines screen = test::ScreenLines(r.output);
    EXPECT_TRUE(test::HasLines(screen, shown)) << r.output;
  }
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/IN")),
            (Lines{"   ", ".partial.zip", ".skav-1234.tmp", "evil\x1B[2J\nlink", "link.zip",
                   "pipe.zip", "sub"}));

  // MOV says the same of HOLD_DIR, in its own words.
  ASSERT_EQ(symlink("NEW.ZIP", bbs.Host("BBS/HOLD/held.zip").c_str()), 0);
  bbs.WriteFile("BBS/HOLD/.partial.zip", "arriving");
  test::RunResult r = bbs.Run({"MOV", "-F*.*"});
  ASSERT_EQ(r.status, 0);
  const std::string stays = "\"held.zip\" cannot be listed (not a regular file)";
  Lines expected = RunLog("MOV -F*.*", {" Trying to move all file(s) matching filespec *.*",
                                        " " + test::kHoldToToss, " ",
                                        " 02-12-94 14:05 Op=Left " + stays,
                                        " 02-12-94 14:05 Op=Move NEW.ZIP to " + kToss, " ",
                                        " 1 of 1 file(s) processed..."});
  EXPECT_EQ(LogTail(bbs, expected.size()), expected);
  EXPECT_TRUE(test::HasLines(test::ScreenLines(r.output), {"* Left alone: " + stays}))
      << r.output;
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/HOLD")), (Lines{".partial.zip", "held.zip"}));
}

}  // namespace
}  // namespace skav
