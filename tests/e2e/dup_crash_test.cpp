// SPDX-License-Identifier: GPL-2.0-or-later
// A DUP run killed right after each of its changes to the file system, then a normal run: no
// kept index record is lost, no inbound file is gone unless an earlier run had recorded its very
// listing line, every file that reached HOLD_DIR or SAFE_DIR has exactly one record of it, and
// every record of a long name has its host name in SKAV.LFN.
#include <algorithm>
#include <cstdio>
#include <map>

#include "support/bbs.h"

namespace skav {
namespace {

struct Inbound {
  std::string name;
  std::string content;
  std::string time;
  std::string listingLine;
};

const std::vector<Inbound> kInbound = {
    {"NEW.ZIP", "new file", "02-11-1994 08:00", "NEW.ZIP                  8 02-11-94  08:00 "},
    {"DUPE.ZIP", "duplicate", "02-11-1994 09:00", "DUPE.ZIP                 9 02-11-94  09:00 "},
    {"CHANGED.ZIP", "changed file", "02-11-1994 10:00",
     "CHANGED.ZIP             12 02-11-94  10:00 "},
    {"TAKEN.ZIP", "taken name", "02-11-1994 11:00", "TAKEN.ZIP               10 02-11-94  11:00 "},
    {"weekly news.zip", "news", "02-11-1994 12:00", "WEEK~693.ZIP             4 02-11-94  12:00 "},
    {"fsxnet_weekly_nodelist.zip", "nodelist", "02-11-1994 13:00",
     "FSXN~476.ZIP             8 02-11-94  13:00 "},
    // A release of INFO.ZIP that its TIC file announces (hello world and a line feed).
    {"INFOPACK.TIC", "File INFO.ZIP\r\nSize 12\r\nCrc AF083B2D\r\nReplaces INFO.ZIP\r\n",
     "02-11-1994 14:00", "INFOPACK.TIC            57 02-11-94  14:00 "},
    {"INFO.ZIP", "hello world\n", "02-11-1994 14:01",
     "INFO.ZIP                12 02-11-94  14:01 "},
};

// The records young enough to be kept, and one that the purge drops.
const std::vector<std::string> kKept = {
    "DUPE.ZIP                 9 02-11-94  09:00   New  Friday     02-11-94  09:30:00",
    "CHANGED.ZIP              1 02-11-94  10:00   New  Friday     02-11-94  10:30:00",
    "KEEP.ZIP               123 02-10-94  07:00   Saf  Thursday   02-10-94  07:30:00",
    "FSXN~476.ZIP             8 02-11-94  13:00   New  Friday     02-11-94  13:30:00",
    "INFO.ZIP                 5 02-11-94  08:00   New  Friday     02-11-94  08:30:00",
};

// The host names of the long names: of a kept record, and of a record the purge drops.
const std::string kKeptHostName = kKept[3] + " 26 fsxnet_weekly_nodelist.zip";
const std::string kAgedHostName =
    "REPO~113.ZIP           456 02-01-94  07:00   New  Tuesday    02-01-94  07:30:00"
    " 19 report_20_final.zip";
const std::string kAged =
    "AGED.ZIP               456 02-01-94  07:00   New  Tuesday    02-01-94  07:30:00";

struct Scenario {
  std::vector<std::string> arguments;
  std::string hold;  // HOLD_DIR and SAFE_DIR, and the same directories under the root
  std::string safe;
  std::string holdDir;
  std::string safeDir;
  bool agedRecord;  // without one, the purge drops nothing and the index becomes BACKUP.IDX
};

void SetUpBbs(const test::Bbs& bbs, const Scenario& s) {
  for (const std::string& dir : {s.holdDir, s.safeDir}) test::MakeDirs(bbs.Host(dir));
  std::vector<std::string> config = bbs.DefaultConfig();
  config[2] = "HOLD_DIR=" + s.hold;
  config[4] = "SAFE_DIR=" + s.safe;
  bbs.WriteConfig(config);
  for (const Inbound& file : kInbound) {
    bbs.WriteFile("BBS/IN/" + file.name, file.content);
    test::SetTime(bbs.Host("BBS/IN/" + file.name), file.time);
  }
  bbs.WriteFile(s.holdDir + "/TAKEN.ZIP", "waiting");
  // An older copy of the changed file, which its diversion replaces.
  bbs.WriteFile(s.safeDir + "/CHANGED.ZIP", "an older changed file");
  std::vector<std::string> index = kKept;
  if (s.agedRecord) index.push_back(kAged);
  bbs.WriteConfig(index, "BBS/IDX/SKAV.IDX");
  bbs.WriteConfig({kAgedHostName, kKeptHostName}, "BBS/IDX/SKAV.LFN");
}

// Each record of a long name has its entry in SKAV.LFN, with the host name of that file; the
// entry of a purged record is gone.
void CheckHostNames(const test::Bbs& bbs, const std::vector<std::string>& index) {
  std::vector<std::string> hostNames = bbs.FileLines("BBS/IDX/SKAV.LFN");
  for (const std::string& record : index) {
    if (record.find('~') == std::string::npos) continue;
    auto file = std::find_if(kInbound.begin(), kInbound.end(), [&](const Inbound& f) {
      return f.listingLine == record.substr(0, 43);
    });
    ASSERT_NE(file, kInbound.end()) << record;
    std::string entry = record + " " + std::to_string(file->name.size()) + " " +
                        (file->name == "weekly news.zip" ? "weekly%20news.zip" : file->name);
    EXPECT_EQ(std::count(hostNames.begin(), hostNames.end(), entry), 1) << entry;
  }
  EXPECT_EQ(std::count(hostNames.begin(), hostNames.end(), kAgedHostName), 0);
}

// The content of each inbound file wherever it may have gone.
bool Somewhere(const test::Bbs& bbs, const Scenario& s, const Inbound& file) {
  for (const std::string& dir : {std::string("BBS/IN"), s.holdDir, s.safeDir}) {
    std::string path = bbs.Host(dir + "/" + file.name);
    if (test::Exists(path) && test::ReadFile(path) == file.content) return true;
  }
  return false;
}

void CheckAfterRecovery(const test::Bbs& bbs, const Scenario& s) {
  std::vector<std::string> index = bbs.FileLines("BBS/IDX/SKAV.IDX");
  for (const std::string& record : kKept)
    EXPECT_EQ(std::count(index.begin(), index.end(), record), 1) << record;
  std::vector<std::string> sorted = index;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a record twice";
  for (const Inbound& file : kInbound) {
    if (Somewhere(bbs, s, file)) continue;
    bool recordedBefore = std::any_of(kKept.begin(), kKept.end(), [&](const std::string& r) {
      return r.substr(0, 43) == file.listingLine;
    });
    EXPECT_TRUE(recordedBefore) << file.name << " is gone";
  }
  // Every file that reached HOLD_DIR or SAFE_DIR has its record, whenever the run was killed.
  for (const Inbound& file : kInbound) {
    for (const std::string& dir : {s.holdDir, s.safeDir}) {
      std::string path = bbs.Host(dir + "/" + file.name);
      if (!test::Exists(path) || test::ReadFile(path) != file.content) continue;
      EXPECT_EQ(std::count_if(index.begin(), index.end(),
                              [&](const std::string& r) {
                                return r.substr(0, 43) == file.listingLine;
                              }),
                1)
          << file.name << " in " << dir << " has no record of its own";
    }
  }
  // Every file that reached SAFE_DIR has its alarm line, once.
  std::vector<std::string> alarms;
  if (bbs.Exists("BBS/IDX/S-ALARM.MSG")) alarms = bbs.FileLines("BBS/IDX/S-ALARM.MSG");
  for (const Inbound& file : kInbound) {
    std::string path = bbs.Host(s.safeDir + "/" + file.name);
    bool safe = test::Exists(path) && test::ReadFile(path) == file.content;
    EXPECT_EQ(test::CountOf(alarms, "On 02-12-94 at 21:05 " + file.name +
                                        " was placed in the Safe Directory"),
              safe ? 1 : 0)
        << file.name;
  }
  CheckHostNames(bbs, index);
  EXPECT_EQ(test::ReadFile(bbs.Host(s.holdDir + "/TAKEN.ZIP")), "waiting");
  // The announced release is never diverted, wherever the run was killed.
  EXPECT_FALSE(test::Exists(bbs.Host(s.safeDir + "/INFO.ZIP")));
  for (const char* left : {"BBS/IDX/BACKUP.OWN", "BBS/IDX/XBACKUP.TMP", "BBS/IDX/XSKAVIDX.TMP",
                           "BBS/IDX/ASKAVDIR.TMP", "BBS/IDX/SKAVDUP.NOT", "BBS/IDX/SKAVDUP.JNL",
                           "BBS/IDX/SKAVALM.NOT", "BBS/SEM/SKAV.BSY"})
    EXPECT_FALSE(bbs.Exists(left)) << left;
  // The killed run's scratch files (a partial copy among them) went with the next run.
  EXPECT_EQ(test::ScratchFilesIn(bbs, {"BBS", "BBS/IN", s.holdDir, s.safeDir, "BBS/IDX", "BBS/SEM"}),
            std::vector<std::string>{});
}

// `cut`: "SKAV_CRASH_AT=" (killed right after a change) or "SKAV_POWER_CUT_AT=" (the power
// goes right after a change or a sync, and what had not reached the disk is lost).
void CrashAtEveryChange(const Scenario& s, const std::string& cut = "SKAV_CRASH_AT=") {
  long n = 1;
  for (;; ++n) {
    SCOPED_TRACE(cut + std::to_string(n));
    test::Bbs bbs;
    SetUpBbs(bbs, s);
    std::string driveD = "SKAV_DRIVE_D=" + bbs.Host("D");
    test::RunResult crashed = bbs.Run(s.arguments, {driveD, cut + std::to_string(n)});
    if (crashed.status == 0) break;  // the run made fewer changes than that
    ASSERT_EQ(crashed.status, 137) << crashed.output;
    test::RunResult next = bbs.Run(s.arguments, {driveD, "SKAV_KEYS=1"});
    ASSERT_EQ(next.status, 0) << next.output;
    CheckAfterRecovery(bbs, s);
    ASSERT_LT(n, 1000);
  }
  EXPECT_GT(n, 40);  // every step of the run was reached
}

TEST(DupCrash, MovesOnTheSameDrive) {
  CrashAtEveryChange({{"DUP"}, "C:\\BBS\\HOLD\\", "C:\\BBS\\SAFE\\", "BBS/HOLD", "BBS/SAFE", true});
}

TEST(DupCrash, MovesOnTheSameDriveWithNothingPurged) {
  CrashAtEveryChange(
      {{"DUP"}, "C:\\BBS\\HOLD\\", "C:\\BBS\\SAFE\\", "BBS/HOLD", "BBS/SAFE", false});
}

TEST(DupCrash, CopiesToAnotherDrive) {
  CrashAtEveryChange({{"DUP"}, "D:\\HOLD\\", "D:\\SAFE\\", "D/HOLD", "D/SAFE", true});
}

TEST(DupPowerCut, MovesOnTheSameDrive) {
  CrashAtEveryChange({{"DUP"}, "C:\\BBS\\HOLD\\", "C:\\BBS\\SAFE\\", "BBS/HOLD", "BBS/SAFE", true},
                     "SKAV_POWER_CUT_AT=");
}

TEST(DupPowerCut, MovesOnTheSameDriveWithNothingPurged) {
  CrashAtEveryChange(
      {{"DUP"}, "C:\\BBS\\HOLD\\", "C:\\BBS\\SAFE\\", "BBS/HOLD", "BBS/SAFE", false},
      "SKAV_POWER_CUT_AT=");
}

TEST(DupPowerCut, CopiesToAnotherDrive) {
  CrashAtEveryChange({{"DUP"}, "D:\\HOLD\\", "D:\\SAFE\\", "D/HOLD", "D/SAFE", true},
                     "SKAV_POWER_CUT_AT=");
}

TEST(DupCrash, CopiesThatKeepTheirSources) {
  CrashAtEveryChange(
      {{"DUP", "-k"}, "C:\\BBS\\HOLD\\", "C:\\BBS\\SAFE\\", "BBS/HOLD", "BBS/SAFE", true});
}

// A run killed between the note of NEW.ZIP's record and its move; then, before the next run,
// `meanwhile` is done to the tree. Returns false when no crash point shows that moment.
template <typename Meanwhile>
bool KilledBeforeTheMove(const std::vector<std::string>& arguments, Meanwhile meanwhile) {
  for (long n = 1; n < 100; ++n) {
    test::Bbs bbs;
    bbs.WriteFile("BBS/IN/NEW.ZIP", "new file");
    test::SetTime(bbs.Host("BBS/IN/NEW.ZIP"), "02-11-1994 08:00");
    test::RunResult crashed = bbs.Run(arguments, {"SKAV_CRASH_AT=" + std::to_string(n)});
    if (crashed.status == 0) return false;
    if (!bbs.Exists("BBS/IDX/SKAVDUP.JNL") || !bbs.Exists("BBS/IN/NEW.ZIP") ||
        bbs.Exists("BBS/HOLD/NEW.ZIP"))
      continue;
    meanwhile(bbs);
    return true;
  }
  return false;
}

// The note names the file that was on its way, not its name: another file put in its place, or
// the file itself moved aside and brought back later, is never taken for its arrival, and the
// genuine file is never deleted as its own duplicate.
TEST(DupCrash, NoteOfARecordProvesItsFile) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"DUP"}, std::vector<std::string>{"DUP", "-k"}}) {
    SCOPED_TRACE(arguments.size() == 1 ? "moved" : "kept copy");
    EXPECT_TRUE(KilledBeforeTheMove(arguments, [&](const test::Bbs& bbs) {
      // Another file of that name, even of the same size and time, at the destination.
      bbs.WriteFile("BBS/HOLD/NEW.ZIP", "stranger");
      test::SetTime(bbs.Host("BBS/HOLD/NEW.ZIP"), "02-11-1994 08:00");
      test::RunResult next = bbs.Run(arguments);
      ASSERT_EQ(next.status, 0) << next.output;
      // The genuine file meets the stranger as any newcomer meets a taken name in HOLD_DIR.
      EXPECT_EQ(test::ReadFile(bbs.Host("BBS/SAFE/NEW.ZIP")), "new file");
      EXPECT_EQ(bbs.Exists("BBS/IN/NEW.ZIP"), arguments.size() == 2);
      EXPECT_EQ(test::ReadFile(bbs.Host("BBS/HOLD/NEW.ZIP")), "stranger");
      EXPECT_TRUE(test::HasLines(bbs.LogLines(),
                                 {" Note C:\\BBS\\IDX\\SKAVDUP.JNL not followed: "
                                  "C:\\BBS\\HOLD\\NEW.ZIP is not the file it names"}));
      EXPECT_EQ(bbs.FileLines("BBS/IDX/SKAV.IDX"),
                (std::vector<std::string>{"NEW.ZIP                  8 02-11-94  08:00   Saf  "
                                          "Saturday   02-12-94  21:05:09"}));
    }));
    EXPECT_TRUE(KilledBeforeTheMove(arguments, [&](const test::Bbs& bbs) {
      // Moved aside for the next run, then brought back: it is new each time it is looked at.
      ASSERT_EQ(std::rename(bbs.Host("BBS/IN/NEW.ZIP").c_str(), bbs.Host("NEW.ZIP").c_str()), 0);
      ASSERT_EQ(bbs.Run(arguments).status, 0);
      ASSERT_EQ(std::rename(bbs.Host("NEW.ZIP").c_str(), bbs.Host("BBS/IN/NEW.ZIP").c_str()), 0);
      test::RunResult back = bbs.Run(arguments);
      ASSERT_EQ(back.status, 0) << back.output;
      EXPECT_EQ(test::ReadFile(bbs.Host("BBS/HOLD/NEW.ZIP")), "new file");
      EXPECT_EQ(bbs.Exists("BBS/IN/NEW.ZIP"), arguments.size() == 2);
      std::vector<std::string> index = bbs.FileLines("BBS/IDX/SKAV.IDX");
      EXPECT_EQ(std::count_if(index.begin(), index.end(),
                              [](const std::string& r) { return r.starts_with("NEW.ZIP "); }),
                1);
    }));
  }
}

}  // namespace
}  // namespace skav
