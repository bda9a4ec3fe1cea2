// SPDX-License-Identifier: GPL-2.0-or-later
// A file echo's release under a name already recorded (the weekly infopack), across DUP7 and
// MOV -fTIC -p runs over days: announced by its TIC file's Replaces line it goes on as a new
// file; without one it is diverted, and its TIC file waits, named on every run and announced
// once in S-ALARM.MSG after 48 hours. And data files a mailer renamed, found by size and CRC.
#include "mov_support.h"

namespace skav {
namespace {

using Lines = test::LineList;

std::string Fixture(const std::string& name) {
  return test::ReadFile(std::string(SKAV_SOURCE_DIR) + "/tests/mov/fixtures/" + name);
}

// The second week's infopack: 35 bytes, CRC-32 571D20F4.
const std::string kSecondPack = "fsxnet infopack of the second week\n";

// htick's TIC file of the infopack (Replaces fsxinfo.zip), with the Size and Crc lines of the
// second week's pack, or without its Replaces line.
std::string SecondTic(bool replaces) {
  std::string tic = Fixture("FSXINFO.TIC");
  auto replace = [&](const std::string& from, const std::string& to) {
    size_t at = tic.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    tic.replace(at, from.size(), to);
  };
  replace("Size 12\r\n", "Size 35\r\n");
  replace("Crc AF083B2D\r\n", "Crc 571D20F4\r\n");
  if (!replaces) replace("Replaces fsxinfo.zip\r\n", "");
  return tic;
}

// Monday 02-07-1994: the first week's pack arrives with its TIC file, DUP7 passes both on and
// MOV -fTIC -p moves them to TOSS_DIR.
void FirstWeek(test::MovBbs& bbs) {
  bbs.clock = "02-07-1994 21:05:00";
  bbs.Put("BBS/IN/FS000001.TIC", Fixture("FSXINFO.TIC"), "02-07-1994 20:01");
  bbs.Put("BBS/IN/fsxinfo.zip", Fixture("fsxinfo.zip"), "02-07-1994 20:00");
  ASSERT_EQ(bbs.Run({"DUP7"}).status, 0);
  ASSERT_EQ(bbs.Run({"MOV", "-fTIC", "-p"}).status, 0);
  ASSERT_EQ(test::ListDir(bbs.Host("BBS/TOSS")), (Lines{"FS000001.TIC", "fsxinfo.zip"}));
}

// The tosser takes what is in TOSS_DIR.
void Toss(const test::MovBbs& bbs) {
  for (const std::string& name : test::ListDir(bbs.Host("BBS/TOSS")))
    std::remove(bbs.Host("BBS/TOSS/" + name).c_str());
}

// Saturday 02-12-1994, five days later: the second week's pack, its TIC file the older of the two.
void SecondWeekArrives(test::MovBbs& bbs, bool replaces) {
  bbs.clock = "02-12-1994 21:05:00";
  bbs.Put("BBS/IN/FS000002.TIC", SecondTic(replaces), "02-12-1994 20:00");
  bbs.Put("BBS/IN/fsxinfo.zip", kSecondPack, "02-12-1994 20:01");
}

Lines Matching(const Lines& lines, const std::string& part) {
  Lines found;
  for (const std::string& line : lines)
    if (line.find(part) != std::string::npos) found.push_back(line);
  return found;
}

Lines EntryLines(const std::string& date) {
  return {std::string(29, ' ') + "The Test BBS",
          std::string(12, ' ') + "The following files were received on " + date,
          std::string(70, '-'), "File: FSXINFO.ZIP" + std::string(39, ' ') + "Area: FSX_INFO"};
}

TEST(TicReleases, AReleaseAnnouncedByReplacesGoesOnAsANewFile) {
  test::MovBbs bbs;
  FirstWeek(bbs);
  Lines first = bbs.FileLines("BBS/IDX/STIC.MSG");
  Toss(bbs);
  SecondWeekArrives(bbs, true);
  test::RunResult dup = bbs.Run({"DUP7"});
  ASSERT_EQ(dup.status, 0);
  EXPECT_TRUE(test::HasLines(
      bbs.LogLines(), {"  + Moving file to C:\\BBS\\HOLD\\FS000002.TIC",
                       "  + FSXINFO.ZIP is a release announced by FS000002.TIC (Replaces "
                       "FSXINFO.ZIP)",
                       "  + Moving file to C:\\BBS\\HOLD\\FSXINFO.ZIP"}));
  EXPECT_TRUE(test::HasLines(test::ScreenLines(dup.screen),
                             {"FSXINFO.ZIP   + Moving file to C:\\BBS\\HOLD\\FSXINFO.ZIP"}));
  EXPECT_EQ(bbs.FileLines("BBS/IDX/SKAV.IDX")[1],
            "FSXINFO.ZIP             35 02-12-94  20:01   New  Saturday   02-12-94  21:05:00");
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/HOLD")), (Lines{"FS000002.TIC", "fsxinfo.zip"}));

  bbs.clock = "02-12-1994 21:10:00";
  ASSERT_EQ(bbs.Run({"MOV", "-fTIC", "-p"}).status, 0);
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/TOSS")), (Lines{"FS000002.TIC", "fsxinfo.zip"}));
  EXPECT_EQ(bbs.Content("BBS/TOSS/fsxinfo.zip"), kSecondPack);
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/SAFE")), Lines{});
  EXPECT_FALSE(bbs.Exists("BBS/IDX/S-ALARM.MSG"));
  // One posting entry for each release, in its own week's message.
  Lines second = bbs.FileLines("BBS/IDX/STIC.MSG");
  for (const auto& [message, date] :
       {std::pair{first, std::string("02-07-1994")}, {second, std::string("02-12-1994")}}) {
    SCOPED_TRACE(date);
    Lines head = EntryLines(date);
    ASSERT_GE(message.size(), head.size() + 2);
    EXPECT_EQ(Lines(message.begin(), message.begin() + 4), head);
    EXPECT_EQ(Matching(message, "File: ").size(), 1u);
    EXPECT_EQ(Lines(message.end() - 2, message.end()), (Lines{"Total number of files 1 ", " "}));
  }
}

// The same release comes before the tosser has taken the first: the pair waits whole in
// HOLD_DIR, and moves on in the first run after the tosser has taken the older file.
TEST(TicReleases, APairWaitsWhileTossHoldsTheOlderRelease) {
  test::MovBbs bbs;
  FirstWeek(bbs);
  SecondWeekArrives(bbs, true);
  ASSERT_EQ(bbs.Run({"DUP7"}).status, 0);
  bbs.clock = "02-12-1994 21:10:00";
  test::RunResult waits = bbs.Run({"MOV", "-fTIC", "-p"});
  ASSERT_EQ(waits.status, 0);
  EXPECT_TRUE(test::HasLines(
      test::ScreenLines(waits.screen),
      {"FS000002.TIC waits since 02-12-94 21:05: C:\\BBS\\TOSS\\ still holds FSXINFO.ZIP", "",
       " 0 of 2 TIC file(s) processed..."}));
  EXPECT_EQ(Matching(bbs.LogLines(), "Op=Skip"),
            Lines{" 02-12-94 21:10 Op=Skip FS000002.TIC stays in C:\\BBS\\HOLD\\: C:\\BBS\\TOSS\\ "
                  "still holds FSXINFO.ZIP; waiting since 02-12-94 21:05"});
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/HOLD")), (Lines{"FS000002.TIC", "fsxinfo.zip"}));
  EXPECT_EQ(bbs.Content("BBS/TOSS/fsxinfo.zip"), Fixture("fsxinfo.zip"));

  Toss(bbs);
  bbs.clock = "02-12-1994 21:25:00";
  ASSERT_EQ(bbs.Run({"MOV", "-fTIC", "-p"}).status, 0);
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/TOSS")), (Lines{"FS000002.TIC", "fsxinfo.zip"}));
  EXPECT_EQ(bbs.Content("BBS/TOSS/fsxinfo.zip"), kSecondPack);
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/HOLD")), Lines{});
  EXPECT_FALSE(bbs.Exists("BBS/IDX/S-ALARM.MSG"));
}

// The release comes while the first week's pack still waits in HOLD_DIR (no MOV ran): it stays in
// the inbound directory, unrecorded, and goes on with the first DUP run after the older pack has.
TEST(TicReleases, AReleaseWaitsInTheInboundWhileHoldHasTheOlderOne) {
  test::MovBbs bbs;
  bbs.clock = "02-07-1994 21:05:00";
  bbs.Put("BBS/IN/FS000001.TIC", Fixture("FSXINFO.TIC"), "02-07-1994 20:01");
  bbs.Put("BBS/IN/fsxinfo.zip", Fixture("fsxinfo.zip"), "02-07-1994 20:00");
  ASSERT_EQ(bbs.Run({"DUP7"}).status, 0);
  SecondWeekArrives(bbs, true);
  test::RunResult dup = bbs.Run({"DUP7"});
  ASSERT_EQ(dup.status, 0);
  const std::string waits =
      "* Left alone: FSXINFO.ZIP waits for the older one in C:\\BBS\\HOLD\\";
  EXPECT_TRUE(test::HasLines(test::ScreenLines(dup.screen), {"FSXINFO.ZIP   " + waits}));
  EXPECT_TRUE(test::HasLines(bbs.LogLines(), {"  " + waits}));
  EXPECT_EQ(bbs.Content("BBS/IN/fsxinfo.zip"), kSecondPack);
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/SAFE")), Lines{});
  EXPECT_FALSE(bbs.Exists("BBS/IDX/S-ALARM.MSG"));

  // The first week's pair goes; the second week's TIC file waits for its pack.
  bbs.clock = "02-12-1994 21:10:00";
  ASSERT_EQ(bbs.Run({"MOV", "-fTIC", "-p"}).status, 0);
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/TOSS")), (Lines{"FS000001.TIC", "fsxinfo.zip"}));
  EXPECT_EQ(Matching(bbs.LogLines(), "Op=Skip"),
            Lines{" 02-12-94 21:10 Op=Skip FS000002.TIC stays in C:\\BBS\\HOLD\\: FSXINFO.ZIP has "
                  "not arrived; waiting since 02-12-94 21:05"});
  Toss(bbs);

  bbs.clock = "02-12-1994 21:25:00";
  ASSERT_EQ(bbs.Run({"DUP7"}).status, 0);
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/HOLD")), (Lines{"FS000002.TIC", "fsxinfo.zip"}));
  ASSERT_EQ(bbs.Run({"MOV", "-fTIC", "-p"}).status, 0);
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/TOSS")), (Lines{"FS000002.TIC", "fsxinfo.zip"}));
  EXPECT_EQ(bbs.Content("BBS/TOSS/fsxinfo.zip"), kSecondPack);
  EXPECT_FALSE(bbs.Exists("BBS/IDX/S-ALARM.MSG"));
}

// Without a Replaces line the release is a changed file: diverted with its alarm, while its TIC
// file waits, said on every run, with one alarm line once it has waited more than 48 hours.
TEST(TicReleases, WithoutReplacesTheReleaseIsDivertedAndItsTicFileWaits) {
  test::MovBbs bbs;
  FirstWeek(bbs);
  Toss(bbs);
  SecondWeekArrives(bbs, false);
  ASSERT_EQ(bbs.Run({"DUP7"}).status, 0);
  EXPECT_EQ(bbs.Content("BBS/SAFE/fsxinfo.zip"), kSecondPack);
  const std::string diverted = "On 02-12-94 at 21:05 FSXINFO.ZIP was placed in the Safe Directory";
  EXPECT_EQ(bbs.FileLines("BBS/IDX/S-ALARM.MSG"), Lines{diverted});

  const std::string why =
      "FSXINFO.ZIP was diverted to C:\\BBS\\SAFE\\ as changed on 02-12-94; waiting since "
      "02-12-94 21:05";
  const std::string aged =
      "On 02-14-94 at 21:06 FS000002.TIC has waited more than 48 hours in C:\\BBS\\HOLD\\ (since "
      "02-12-94 21:05): FSXINFO.ZIP was diverted to C:\\BBS\\SAFE\\ as changed on 02-12-94";
  const struct {
    const char* clock;
    Lines alarms;
  } runs[] = {
      {"02-12-1994 21:10:00", {diverted}},
      {"02-14-1994 21:05:00", {diverted}},  // 48 hours: not more
      {"02-14-1994 21:06:00", {diverted, aged}},
      {"02-16-1994 08:00:00", {diverted, aged}},  // once
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.clock);
    bbs.clock = run.clock;
    size_t before = bbs.LogLines().size();
    test::RunResult r = bbs.Run({"MOV", "-fTIC", "-p"});
    ASSERT_EQ(r.status, 0);
    Lines log = bbs.LogLines();
    std::string stamp = std::string(run.clock).substr(0, 6) + std::string(run.clock).substr(8, 2) +
                        " " + std::string(run.clock).substr(11, 5);
    EXPECT_EQ(Matching(Lines(log.begin() + static_cast<long>(before), log.end()), "Op="),
              Lines{" " + stamp + " Op=Skip FS000002.TIC stays in C:\\BBS\\HOLD\\: " + why});
    const std::string screen =
        "FS000002.TIC waits since 02-12-94 21:05: FSXINFO.ZIP was diverted to C:\\BBS\\SAFE\\ "
        "as changed on 02-12-94";
    EXPECT_TRUE(test::HasLines(test::ScreenLines(r.screen),
                               {screen.substr(0, 80), screen.substr(80)}));  // 80 columns
    EXPECT_EQ(bbs.FileLines("BBS/IDX/S-ALARM.MSG"), run.alarms);
    EXPECT_EQ(test::ListDir(bbs.Host("BBS/HOLD")), Lines{"FS000002.TIC"});
  }
  // Eight days on, DUP7 has purged both records: the TIC file has waited since its own time, the
  // pack's diversion is dated by S-ALARM.MSG, and the alarm is not written again.
  bbs.clock = "02-20-1994 22:00:00";
  ASSERT_EQ(bbs.Run({"DUP7"}).status, 0);
  ASSERT_EQ(bbs.FileLines("BBS/IDX/SKAV.IDX"), Lines{});
  size_t before = bbs.LogLines().size();
  ASSERT_EQ(bbs.Run({"MOV", "-fTIC", "-p"}).status, 0);
  Lines log = bbs.LogLines();
  EXPECT_EQ(Matching(Lines(log.begin() + static_cast<long>(before), log.end()), "Op="),
            Lines{" 02-20-94 22:00 Op=Skip FS000002.TIC stays in C:\\BBS\\HOLD\\: FSXINFO.ZIP "
                  "was diverted to C:\\BBS\\SAFE\\ on 02-12-94; waiting since 02-12-94 20:00"});
  EXPECT_EQ(bbs.FileLines("BBS/IDX/S-ALARM.MSG"), (Lines{diverted, aged}));
}

// A data file in SAFE_DIR is named as diverted when the index or S-ALARM.MSG says when it went.
TEST(TicReleases, WhereADivertedDataFileIsSaidToBe) {
  const std::string kStays = " 02-12-94 14:05 Op=Skip FSX.TIC stays in C:\\BBS\\HOLD\\: ";
  const std::string kSince = "; waiting since 02-12-94 10:00";
  const struct {
    const char* what;
    Lines index;
    Lines alarms;
    std::string reason;
  } cases[] = {
      {"a stopped overwrite, as the index says",
       {"FSXINFO.ZIP              5 02-10-94  09:00   Saf  Thursday   02-10-94  10:00:00"},
       {},
       "FSXINFO.ZIP was diverted to C:\\BBS\\SAFE\\ as a stopped overwrite on 02-10-94"},
      {"only the alarm file knows", {},
       {"On 02-08-94 at 10:00 FSXINFO.ZIP was placed in the Safe Directory",
        "On 02-09-94 at 10:00 FSXINFO.ZIP was placed in the Safe Directory"},
       "FSXINFO.ZIP was diverted to C:\\BBS\\SAFE\\ on 02-09-94"},
      {"nothing says so", {}, {}, "FSXINFO.ZIP has not arrived"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::MovBbs bbs;
    bbs.Configure({"TIC_WAIT=0"});
    bbs.Hold("FSX.TIC", "Area FSX_INFO\r\nFile FSXINFO.ZIP\r\n", "02-12-1994 10:00");
    bbs.Put("BBS/SAFE/FSXINFO.ZIP", "older", "02-10-1994 09:00");
    if (!c.index.empty()) bbs.WriteConfig(c.index, "BBS/IDX/SKAV.IDX");
    if (!c.alarms.empty()) bbs.WriteConfig(c.alarms, "BBS/IDX/S-ALARM.MSG");
    ASSERT_EQ(bbs.Run({"MOV", "-fTIC"}).status, 0);
    EXPECT_EQ(Matching(bbs.LogLines(), "Op="), Lines{kStays + c.reason + kSince});
  }
}

// TIC_WAIT=0 never raises the alarm; TIC_WAIT=12 raises it after twelve hours.
TEST(TicReleases, TicWaitSetsTheAlarmsHours) {
  const struct {
    const char* setting;
    Lines alarms;
  } cases[] = {
      {"TIC_WAIT=0", {}},
      {"TIC_WAIT=12",
       {"On 02-12-94 at 14:05 NODEDIFF.TIC has waited more than 12 hours in C:\\BBS\\HOLD\\ "
        "(since 02-12-94 02:00): NODELIST.A45 has not arrived"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    test::MovBbs bbs;
    bbs.Configure({c.setting});
    bbs.Hold("NODEDIFF.TIC", "Area NODELIST\r\nFile NODELIST.A45\r\n", "02-12-1994 02:00");
    ASSERT_EQ(bbs.Run({"MOV", "-fTIC"}).status, 0);
    EXPECT_EQ(bbs.FileLines("BBS/IDX/S-ALARM.MSG"), c.alarms);
  }
}

// Data files a mailer renamed: the oldest of those whose size and CRC-32 fit goes, under the
// name the TIC file gives; the others are named. A TIC file without a Crc line searches none.
TEST(TicReleases, RenamedDataFilesFoundBySizeAndCrc) {
  test::MovBbs bbs;
  const std::string right = "the right nodelist\n";  // 19 bytes, CRC-32 A61E8303
  bbs.Hold("NODEDIFF.TIC",
           "Area NODELIST\r\nFile NODELIST.A45\r\nSize 19\r\nCrc A61E8303\r\nDesc Weekly\r\n",
           "02-12-1994 10:00");
  bbs.Hold("NODELIST.A45", "last week's nodelist\n", "02-05-1994 10:00");
  bbs.Hold("NODELIST.A41", right, "02-12-1994 09:00");
  bbs.Hold("NODELIST.A40", right, "02-12-1994 08:00");
  bbs.Hold("NODELIST.A42", "the wrong nodelist!", "02-12-1994 07:00");  // the size, not the CRC
  bbs.Hold("OTHER.TIC", "Area NODELIST\r\nFile OTHER.ZIP\r\nSize 19\r\n", "02-12-1994 11:00");
  bbs.Hold("OTHER.ZI0", right, "02-12-1994 08:00");
  // binkd's postfix keeps the sender's spelling, which the file takes back in TOSS_DIR.
  bbs.Hold("INFO.TIC", "Area FSX_INFO\r\nFile fsxinfo.zip\r\nSize 19\r\nCrc A61E8303\r\n",
           "02-12-1994 12:00");
  bbs.Hold("fsxinfo.zip.1", right, "02-12-1994 08:00");
  test::RunResult r = bbs.Run({"MOV", "-fTIC", "-p"});
  ASSERT_EQ(r.status, 0);
  const std::string toss = "C:\\BBS\\TOSS\\";
  Lines ops = Matching(bbs.LogLines(), "Op=");
  ASSERT_EQ(ops.size(), 7u);
  EXPECT_EQ(Lines(ops.begin(), ops.begin() + 4),
            (Lines{" 02-12-94 14:05 Op=Pair NODEDIFF.TIC: NODELIST.A45 found as NODELIST.A40; "
                   "also fitting, left in C:\\BBS\\HOLD\\: NODELIST.A41",
                   " 02-12-94 14:05 Op=Move NODEDIFF.TIC to " + toss,
                   " 02-12-94 14:05 Op=Move NODELIST.A40 to " + toss + " as NODELIST.A45",
                   " 02-12-94 14:05 Op=Skip OTHER.TIC stays in C:\\BBS\\HOLD\\: OTHER.ZIP has not "
                   "arrived; waiting since 02-12-94 11:00"}));
  // The renamed file is listed under an alias, which its lines name with its host name.
  EXPECT_TRUE(ops[4].starts_with(" 02-12-94 14:05 Op=Pair INFO.TIC: FSXINFO.ZIP found as FSXI"));
  EXPECT_TRUE(ops[4].ends_with(" (host name: fsxinfo.zip.1)")) << ops[4];
  EXPECT_EQ(ops[5], " 02-12-94 14:05 Op=Move INFO.TIC to " + toss);
  EXPECT_TRUE(ops[6].ends_with(" (host name: fsxinfo.zip.1) as fsxinfo.zip")) << ops[6];
  EXPECT_EQ(bbs.LogLines("SMOV.LOG")[1],
            "02-12 14:05 Move " + toss + "NODELIST.A40   Match File for NODEDIFF.TIC");
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/TOSS")),
            (Lines{"INFO.TIC", "NODEDIFF.TIC", "NODELIST.A45", "fsxinfo.zip"}));
  EXPECT_EQ(bbs.Content("BBS/TOSS/fsxinfo.zip"), right);
  EXPECT_EQ(bbs.Content("BBS/TOSS/NODELIST.A45"), right);
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/HOLD")),
            (Lines{"NODELIST.A41", "NODELIST.A42", "NODELIST.A45", "OTHER.TIC", "OTHER.ZI0"}));
  EXPECT_EQ(bbs.Content("BBS/HOLD/NODELIST.A45"), "last week's nodelist\n");
  EXPECT_EQ(Matching(bbs.FileLines("BBS/IDX/STIC.MSG"), "File: ")[0],
            "File: NODELIST.A45" + std::string(38, ' ') + "Area: NODELIST");
}

}  // namespace
}  // namespace skav
