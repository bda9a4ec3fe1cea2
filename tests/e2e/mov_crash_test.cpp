// SPDX-License-Identifier: GPL-2.0-or-later
// A MOV run killed at any change it makes to the file system, then run again (the stale busy
// semaphore reset by a key), never loses a file: each incoming file is, whole, in the
// origination, the termination or the safe directory, and the file that was already in the
// termination directory is unchanged.
#include <algorithm>

#include "mov_support.h"

namespace skav {
namespace {

using Lines = test::LineList;

struct CrashScenario {
  std::string title;
  Lines config;            // changes to the fixture's configuration
  std::vector<std::string> arguments;
  std::string toss;        // directories under the scratch root
  std::string safe;
  Lines incoming;          // files of BBS/HOLD, each with its own content
  Lines waiting;           // of them, those that stay in BBS/HOLD: their pair cannot go whole
};

void Prepare(test::MovBbs& bbs, const CrashScenario& s) {
  test::MakeDirs(bbs.Host("D/TOSS"));
  test::MakeDirs(bbs.Host("D/SAFE"));
  bbs.Configure(s.config);
  for (size_t i = 0; i < s.incoming.size(); ++i)
    bbs.Hold(s.incoming[i], "content of " + s.incoming[i],
             "01-0" + std::to_string(i + 1) + "-1994 10:00");
  if (s.arguments[1] == "-FTIC") {
    bbs.Hold("A.TIC", "content of A.TIC\r\nFile A.ZIP\r\n", "01-05-1994 10:00");
    bbs.Hold("B.TIC", "content of B.TIC\r\nFile B.ZIP\r\n", "01-06-1994 10:00");
  }
  bbs.WriteFile(s.toss + "/B.ZIP", "was there first");
  // An older copy of the diverted file, which its diversion replaces.
  bbs.WriteFile(s.safe + "/B.ZIP", "an older arrival");
}

void ExpectNothingLost(const test::MovBbs& bbs, const CrashScenario& s) {
  for (const std::string& name : s.incoming) {
    std::string content = "content of " + name;
    if (name.ends_with(".TIC")) content += "\r\nFile " + name.substr(0, 1) + ".ZIP\r\n";
    bool found = false;
    for (const std::string& dir : {std::string("BBS/HOLD"), s.toss, s.safe})
      found = found || bbs.Content(dir + "/" + name) == content;
    EXPECT_TRUE(found) << name;
  }
  EXPECT_EQ(bbs.Content(s.toss + "/B.ZIP"), "was there first");
}

// `cut`: "SKAV_CRASH_AT=" (killed right after a change) or "SKAV_POWER_CUT_AT=" (the power
// goes right after a change or a sync, and what had not reached the disk is lost).
void NoFileIsEverLost(const std::string& cut) {
  const CrashScenario scenarios[] = {
      {"renames and a diversion by rename", {}, {"MOV", "-F*.ZIP"}, "BBS/TOSS", "BBS/SAFE",
       {"A.ZIP", "B.ZIP", "C.ZIP"}, {}},
      {"copies and a diversion by copy across drives",
       {"TOSS_DIR=D:\\TOSS\\", "SAFE_DIR=D:\\SAFE\\"}, {"MOV", "-F*.ZIP"}, "D/TOSS", "D/SAFE",
       {"A.ZIP", "B.ZIP", "C.ZIP"}, {}},
      // TOSS_DIR holds B.ZIP: the pair B.TIC and B.ZIP waits for the tosser to take it.
      {"TIC pairs with the posting message", {"TOSS_DIR=D:\\TOSS\\"}, {"MOV", "-FTIC", "-P"},
       "D/TOSS", "BBS/SAFE", {"A.ZIP", "B.ZIP"}, {"B.ZIP"}},
  };
  for (const CrashScenario& s : scenarios) {
    SCOPED_TRACE(s.title);
    bool ranToTheEnd = false;
    for (int crashAt = 1; !ranToTheEnd && crashAt < 1000; ++crashAt) {
      SCOPED_TRACE(cut + std::to_string(crashAt));
      test::MovBbs bbs;
      Prepare(bbs, s);
      const std::string drive = "SKAV_DRIVE_D=" + bbs.Host("D");
      test::RunResult crashed = bbs.Run(s.arguments, {drive, cut + std::to_string(crashAt)});
      ranToTheEnd = crashed.status == 0;
      if (!ranToTheEnd) {
        ASSERT_EQ(crashed.status, 137);
        ExpectNothingLost(bbs, s);
        test::RunResult again = bbs.Run(s.arguments, {drive, "SKAV_KEYS=1"});
        ASSERT_EQ(again.status, 0) << again.output;
      }
      ExpectNothingLost(bbs, s);
      EXPECT_FALSE(bbs.Exists("BBS/SEM/SKAV.BSY"));
      // Each file in the safe directory (B.ZIP met the older B.ZIP; a copy killed before its
      // source went meets itself) has its alarm line, once.
      Lines alarms =
          bbs.Exists("BBS/IDX/S-ALARM.MSG") ? bbs.FileLines("BBS/IDX/S-ALARM.MSG") : Lines{};
      auto waits = [&](const std::string& name) {
        return std::find(s.waiting.begin(), s.waiting.end(), name) != s.waiting.end();
      };
      for (const std::string& name : s.incoming)  // a pair that waits whole was not diverted
        EXPECT_EQ(test::CountOf(alarms, "On 02-12-94 at 14:05 " + name +
                                            " was placed in the Safe Directory"),
                  bbs.Exists(s.safe + "/" + name) && !waits(name) ? 1 : 0)
            << name;
      EXPECT_TRUE(bbs.Exists(s.safe + "/B.ZIP"));
      // Each pair that moved is announced exactly once, one that waits not at all.
      if (s.arguments[1] == "-FTIC") {
        Lines message = bbs.FileLines("BBS/IDX/STIC.MSG");
        for (const char* pair : {"A", "B"}) {
          long entries = std::count_if(message.begin(), message.end(), [&](const std::string& l) {
            return l.starts_with("File: " + std::string(pair) + ".ZIP ");
          });
          EXPECT_EQ(entries, waits(std::string(pair) + ".ZIP") ? 0 : 1) << pair;
        }
      }
      EXPECT_FALSE(bbs.Exists("BBS/IDX/SKAVALM.NOT"));
      EXPECT_EQ(test::ScratchFilesIn(bbs, {"BBS", "BBS/HOLD", s.toss, s.safe, "BBS/IDX", "BBS/SEM"}),
                Lines{});
      // Every file goes on the second run, a TIC pair's data file with its TIC file; a pair that
      // cannot go whole stays whole.
      for (const std::string& name : s.incoming)
        EXPECT_EQ(bbs.Exists("BBS/HOLD/" + name), waits(name)) << name;
      if (!s.waiting.empty()) {
        EXPECT_TRUE(bbs.Exists("BBS/HOLD/B.TIC"));
      }
    }
    EXPECT_TRUE(ranToTheEnd);
  }
}

// Three TIC pairs moved with -P, one of them waiting whole because TOSS_DIR already holds its
// data file's name, every pair copied to another drive, or one data file a mailer's rename: after
// a kill at any change and a normal run, every pair is whole where it went and STIC.MSG announces
// each pair that went once, in the order they moved.
struct PairScenario {
  std::string title;
  Lines config;
  std::string toss;  // directories under the scratch root
  std::string safe;
  std::string takenData;  // a data file whose name TOSS_DIR already holds; "" for none
  std::string renamed;    // the host name C.ZIP arrived under in HOLD_DIR; "" for C.ZIP itself
};

const char* const kPairs[] = {"A", "B", "C"};

// C's TIC file gives the size and CRC-32 of "data of C", so that a renamed C.ZIP is found.
std::string TicText(const std::string& pair) {
  return "Area TESTS\r\nFile " + pair + ".ZIP\r\nDesc File " + pair + " of three\r\n" +
         (pair == "C" ? "Size 9\r\nCrc B4C707AF\r\n" : "");
}

void PreparePairs(test::MovBbs& bbs, const PairScenario& s) {
  test::MakeDirs(bbs.Host("D/TOSS"));
  test::MakeDirs(bbs.Host("D/SAFE"));
  bbs.Configure(s.config);
  for (int i = 0; i < 3; ++i) {
    std::string pair = kPairs[i];
    std::string day = std::to_string(i + 1);
    bbs.Hold(pair + ".TIC", TicText(pair), "01-0" + day + "-1994 10:00");
    std::string data = pair == "C" && !s.renamed.empty() ? s.renamed : pair + ".ZIP";
    bbs.Hold(data, "data of " + pair, "01-0" + day + "-1994 09:00");
  }
  if (!s.takenData.empty()) bbs.WriteFile(s.toss + "/" + s.takenData, "was there first");
}

void ExpectPairsMovedAndAnnounced(const test::MovBbs& bbs, const PairScenario& s) {
  Lines moved;
  for (const char* pair : kPairs) {
    std::string data = std::string(pair) + ".ZIP";
    std::string tic = std::string(pair) + ".TIC";
    if (data == s.takenData) {  // waits whole
      EXPECT_EQ(bbs.Content("BBS/HOLD/" + tic), TicText(pair));
      EXPECT_EQ(bbs.Content("BBS/HOLD/" + data), "data of " + std::string(pair));
      EXPECT_EQ(bbs.Content(s.toss + "/" + data), "was there first");
      EXPECT_FALSE(bbs.Exists(s.toss + "/" + tic));
      continue;
    }
    moved.push_back(pair);
    EXPECT_EQ(bbs.Content(s.toss + "/" + tic), TicText(pair)) << pair;
    EXPECT_EQ(bbs.Content(s.toss + "/" + data), "data of " + std::string(pair)) << pair;
    EXPECT_FALSE(bbs.Exists("BBS/HOLD/" + tic)) << pair;
    EXPECT_FALSE(bbs.Exists("BBS/HOLD/" + data)) << pair;
  }
  if (!s.renamed.empty()) {
    EXPECT_FALSE(bbs.Exists("BBS/HOLD/" + s.renamed));
  }
  for (const std::string& name : test::ListDir(bbs.Host(s.safe)))  // nothing was diverted
    EXPECT_TRUE(name.starts_with(".skav-")) << name;  // a killed run's scratch file may stay
  // Nothing was diverted, so no alarm line says so, whenever the run was killed.
  for (const std::string& line :
       bbs.Exists("BBS/IDX/S-ALARM.MSG") ? bbs.FileLines("BBS/IDX/S-ALARM.MSG") : Lines{})
    EXPECT_EQ(line.find("Safe Directory"), std::string::npos) << line;
  // "File: A.ZIP" reaches column 11: 3 blanks to column 14, then 28 more.
  Lines message = {std::string(29, ' ') + "The Test BBS",
                   std::string(12, ' ') + "The following files were received on 02-12-1994",
                   std::string(70, '-')};
  for (const std::string& pair : moved)
    message.insert(message.end(), {"File: " + pair + ".ZIP" + std::string(31, ' ') + "Area: TESTS",
                                   "Desc: FILE " + pair + " OF THREE", std::string(70, '.')});
  message.insert(message.end(),
                 {"Total number of files " + std::to_string(moved.size()) + " ", " "});
  EXPECT_EQ(bbs.FileLines("BBS/IDX/STIC.MSG"), message);
  for (const char* note :
       {"BBS/IDX/SKAVTIC.NOT", "BBS/IDX/SKAVMSG.NOT", "BBS/IDX/SKAVALM.NOT", "BBS/SEM/SKAV.BSY"})
    EXPECT_FALSE(bbs.Exists(note)) << note;
}

TEST(MovCrash, NoFileIsEverLost) { NoFileIsEverLost("SKAV_CRASH_AT="); }

TEST(MovPowerCut, NoFileIsEverLost) { NoFileIsEverLost("SKAV_POWER_CUT_AT="); }

void TicPairsMoveWholeAndAreAnnouncedOnce(const std::string& cut) {
  const PairScenario scenarios[] = {
      {"renames, one pair waiting for its data file's name", {"SAFE_DIR=D:\\SAFE\\"}, "BBS/TOSS",
       "D/SAFE", "B.ZIP", ""},
      {"copies to another drive", {"TOSS_DIR=D:\\TOSS\\"}, "D/TOSS", "BBS/SAFE", "", ""},
      {"renames, one data file as binkd renamed it", {}, "BBS/TOSS", "BBS/SAFE", "", "C.ZIP.1"},
      {"copies, one data file as binkd renamed it", {"TOSS_DIR=D:\\TOSS\\"}, "D/TOSS",
       "BBS/SAFE", "", "C.ZI0"},
  };
  const std::vector<std::string> arguments = {"MOV", "-FTIC", "-P"};
  for (const PairScenario& s : scenarios) {
    SCOPED_TRACE(s.title);
    {
      SCOPED_TRACE("uninterrupted");
      test::MovBbs bbs;
      PreparePairs(bbs, s);
      ASSERT_EQ(bbs.Run(arguments, {"SKAV_DRIVE_D=" + bbs.Host("D")}).status, 0);
      ExpectPairsMovedAndAnnounced(bbs, s);
    }
    bool ranToTheEnd = false;
    for (int crashAt = 1; !ranToTheEnd && crashAt < 1000; ++crashAt) {
      SCOPED_TRACE(cut + std::to_string(crashAt));
      test::MovBbs bbs;
      PreparePairs(bbs, s);
      const std::string drive = "SKAV_DRIVE_D=" + bbs.Host("D");
      test::RunResult crashed = bbs.Run(arguments, {drive, cut + std::to_string(crashAt)});
      ranToTheEnd = crashed.status == 0;
      if (!ranToTheEnd) {
        ASSERT_EQ(crashed.status, 137) << crashed.output;
        test::RunResult again = bbs.Run(arguments, {drive, "SKAV_KEYS=1"});
        ASSERT_EQ(again.status, 0) << again.output;
      }
      ExpectPairsMovedAndAnnounced(bbs, s);
    }
    EXPECT_TRUE(ranToTheEnd);
  }
}

TEST(MovCrash, TicPairsMoveWholeAndAreAnnouncedOnce) {
  TicPairsMoveWholeAndAreAnnouncedOnce("SKAV_CRASH_AT=");
}

TEST(MovPowerCut, TicPairsMoveWholeAndAreAnnouncedOnce) {
  TicPairsMoveWholeAndAreAnnouncedOnce("SKAV_POWER_CUT_AT=");
}

// A TIC run killed after the note of NODEDIFF's pair and before it moved; then another
// NODEDIFF.A46 reaches TOSS_DIR (the tosser's, or anyone's). The next run never takes it for the
// copy of the genuine data file: that one is not deleted but goes on as any file meeting a taken
// name does, and the other file stays as it is.
TEST(MovCrash, NoteOfAPairProvesItsFiles) {
  const std::vector<std::string> arguments = {"MOV", "-FTIC", "-P"};
  bool found = false;
  for (int crashAt = 1; !found && crashAt < 100; ++crashAt) {
    test::MovBbs bbs;
    bbs.Hold("NODEDIFF.TIC", "Area NODELIST\r\nFile NODEDIFF.A46\r\n", "01-01-1994 10:00");
    bbs.Hold("NODEDIFF.A46", "genuine diff", "01-01-1994 09:00");
    test::RunResult crashed = bbs.Run(arguments, {"SKAV_CRASH_AT=" + std::to_string(crashAt)});
    if (crashed.status == 0) break;
    if (!bbs.Exists("BBS/IDX/SKAVTIC.NOT") || !bbs.Exists("BBS/HOLD/NODEDIFF.TIC") ||
        !bbs.Exists("BBS/HOLD/NODEDIFF.A46"))
      continue;
    found = true;
    bbs.WriteFile("BBS/TOSS/NODEDIFF.A46", "another diff");
    test::RunResult next = bbs.Run(arguments, {"SKAV_KEYS=1"});
    ASSERT_EQ(next.status, 0) << next.output;
    EXPECT_EQ(bbs.Content("BBS/TOSS/NODEDIFF.A46"), "another diff");
    EXPECT_EQ(bbs.Content("BBS/SAFE/NODEDIFF.A46"), "genuine diff");
    EXPECT_EQ(bbs.Content("BBS/TOSS/NODEDIFF.TIC"), "Area NODELIST\r\nFile NODEDIFF.A46\r\n");
  }
  EXPECT_TRUE(found);
}

// A MOV across drives killed once its copies are whole and before their sources went: the next
// run deletes each source whose noted copy is still whole, and no file meets its own copy in the
// toss directory (which would divert it to the safe directory as a collision, with an alarm).
TEST(MovCrash, CopiesOfAKilledRunLoseOnlyTheirSources) {
  const Lines names = {"A.ZIP", "B.ZIP"};
  bool found = false;
  for (int crashAt = 1; !found && crashAt < 200; ++crashAt) {
    test::MovBbs bbs;
    test::MakeDirs(bbs.Host("D/TOSS"));
    bbs.Configure({"TOSS_DIR=D:\\TOSS\\"});
    for (const std::string& name : names) bbs.Hold(name, "content of " + name, "01-01-1994 10:00");
    const std::string drive = "SKAV_DRIVE_D=" + bbs.Host("D");
    test::RunResult crashed =
        bbs.Run({"MOV", "-F*.ZIP"}, {drive, "SKAV_CRASH_AT=" + std::to_string(crashAt)});
    if (crashed.status == 0) break;
    // The point sought: both copies whole, both sources still there, the note naming them.
    bool sought = bbs.Exists("BBS/IDX/SKAVMOV.NOT");
    for (const std::string& name : names)
      sought = sought && bbs.Content("D/TOSS/" + name) == "content of " + name &&
               bbs.Exists("BBS/HOLD/" + name);
    if (!sought) continue;
    found = true;
    test::RunResult next = bbs.Run({"MOV", "-F*.ZIP"}, {drive, "SKAV_KEYS=1"});
    ASSERT_EQ(next.status, 0) << next.output;
    Lines log = bbs.LogLines();
    for (const std::string& name : names) {
      EXPECT_FALSE(bbs.Exists("BBS/HOLD/" + name)) << name;
      EXPECT_FALSE(bbs.Exists("BBS/SAFE/" + name)) << name;
      EXPECT_EQ(bbs.Content("D/TOSS/" + name), "content of " + name);
      EXPECT_EQ(test::CountOf(log, " 02-12-94 14:05 Op=Delete C:\\BBS\\HOLD\\" + name +
                                       ": an interrupted run copied it to D:\\TOSS\\" + name),
                1)
          << name;
    }
    EXPECT_FALSE(bbs.Exists("BBS/IDX/S-ALARM.MSG"));
    EXPECT_FALSE(bbs.Exists("BBS/IDX/SKAVMOV.NOT"));
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace skav
