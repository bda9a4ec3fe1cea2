// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstdio>

#include "dup/dup_fixture.h"
#include "platform/testing.h"
#include "support/power_cut.h"

namespace skav {
namespace {

using test::ListingLine;
using test::RecordOn;

class KeptMergeTest : public test::DupTest {
 protected:
  // One, two and three days old on the fixture's 02-12-94, so the default purge age of 5 keeps all
  // three.
  const std::vector<std::string> kept = {
      RecordOn(ListingLine("OLD1.ZIP", "1"), "02-11-94"),
      RecordOn(ListingLine("OLD2.ZIP", "2"), "02-10-94"),
      RecordOn(ListingLine("OLD3.ZIP", "3"), "02-09-94"),
  };
  const std::string fresh1 = RecordOn(ListingLine("NEW1.ZIP", "10"), "02-12-94");
  const std::string fresh2 = RecordOn(ListingLine("NEW2.ZIP", "20"), "02-12-94", "  Chg  ");

  // Appends to its own copy of `a`, so the order of the arguments is the order of the records
  // expected in the file.
  std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
};

TEST_F(KeptMergeTest, ThisRunsRecordsComeFirstAndTheBackupStays) {
  WriteLines("IDX/SKAV.IDX", Join(kept, {RecordOn(ListingLine("AGED.ZIP", "4"), "02-01-94")}));
  PrepareIndex(run);
  WriteLines("IDX/SKAV.IDX", {fresh1, fresh2});  // as the pass appends them
  MergeKeptRecords(run);
  EXPECT_EQ(FileLines("IDX/SKAV.IDX"), Join({fresh1, fresh2}, kept));
  EXPECT_EQ(FileLines("IDX/BACKUP.IDX"), kept);
  EXPECT_FALSE(test::Exists(Path("IDX/BACKUP.OWN")));
  EXPECT_FALSE(test::Exists(Path("IDX/XSKAVIDX.TMP")));
  EXPECT_EQ(platform::ScreenRow(6), "Processing C:\\IDX\\SKAV.IDX");
}

TEST_F(KeptMergeTest, NoRecordOfThisRunMergesTheKeptOnesAlone) {
  WriteLines("IDX/SKAV.IDX", kept);
  PrepareIndex(run);
  MergeKeptRecords(run);
  EXPECT_EQ(FileLines("IDX/SKAV.IDX"), kept);
}

// What an interrupted run left behind, and what the next run's start makes of it.
TEST_F(KeptMergeTest, KeptRecordsOfAnInterruptedRunComeBack) {
  // `indexThere` is apart from `index` because a missing file and an empty one are different
  // states. `announced` is true just where records are put back.
  struct Case {
    const char* what;
    std::vector<std::string> note;
    bool indexThere;
    std::vector<std::string> index;  // before
    std::vector<std::string> after;  // the index after the recovery
    bool announced;
  };
  // That is 405 bytes. Both MERGING cases carry the same note and differ by the index alone: with
  // two records it has 162 bytes and the kept ones are still to be added, with five it has the 405
  // of the note and adding them again would double them.
  std::string mergedSize = std::to_string(3 * 81 + 2 * 81);  // five records of 79 + CR LF
  // Under CHECKING the kept records are put back whether or not the pass wrote anything. Under
  // PURGED an index still there holds them already and is left as it is; once it is gone, the
  // backup has the only copy. An unknown phase is treated like CHECKING, so no record is lost.
  const Case cases[] = {
      {"stopped during the pass",
       {"C:\\IDX\\SKAV.IDX", "CHECKING"},
       true,
       {fresh1, fresh2},
       Join({fresh1, fresh2}, kept),
       true},
      {"stopped before the pass wrote", {"C:\\IDX\\SKAV.IDX", "CHECKING"}, false, {}, kept, true},
      {"stopped before the index went",
       {"C:\\IDX\\SKAV.IDX", "PURGED"},
       true,
       Join(kept, {fresh1}),
       Join(kept, {fresh1}),
       false},
      {"stopped after the index went", {"C:\\IDX\\SKAV.IDX", "PURGED"}, false, {}, kept, true},
      {"stopped before the merged index took its place",
       {"C:\\IDX\\SKAV.IDX", "MERGING " + mergedSize},
       true,
       {fresh1, fresh2},
       Join({fresh1, fresh2}, kept),
       true},
      {"stopped after the merged index took its place",
       {"C:\\IDX\\SKAV.IDX", "MERGING " + mergedSize},
       true,
       Join({fresh1, fresh2}, kept),
       Join({fresh1, fresh2}, kept),
       false},
      {"a note of an unknown phase",
       {"C:\\IDX\\SKAV.IDX", "?"},
       true,
       {fresh1},
       Join({fresh1}, kept),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The index left by the case before would otherwise count as present where `indexThere` is
    // false.
    std::remove(Path("IDX/SKAV.IDX").c_str());
    if (c.indexThere) WriteLines("IDX/SKAV.IDX", c.index);
    WriteLines("IDX/BACKUP.IDX", kept);
    WriteLines("IDX/BACKUP.OWN", c.note);
    // The silent cases expect row 1 to be blank, and the line of an earlier case would still stand
    // there.
    platform::ClearScreen();
    // The log grows through all the cases, so only the difference in its length shows what this
    // recovery wrote.
    size_t logged = LogLines().size();
    RecoverKeptRecords();
    // One of the two flags is set in each case, so the index has to exist after every recovery,
    // even where it was missing before.
    EXPECT_EQ(c.indexThere || c.announced, test::Exists(Path("IDX/SKAV.IDX")));
    if (test::Exists(Path("IDX/SKAV.IDX"))) {
      EXPECT_EQ(FileLines("IDX/SKAV.IDX"), c.after);
    }
    EXPECT_FALSE(test::Exists(Path("IDX/BACKUP.OWN")));
    std::string line = "Kept records of an interrupted run put back into C:\\IDX\\SKAV.IDX";
    EXPECT_EQ(platform::ScreenRow(1), c.announced ? line : "");
    std::vector<std::string> log = LogLines();
    EXPECT_EQ(log.size(), logged + (c.announced ? 1 : 0));
    if (c.announced) {
      EXPECT_EQ(log.back(), " " + line);
    }
  }
}

// Nothing purged: the note comes before the index is renamed to BACKUP.IDX. Stopped (or the
// power cut) between the two, the index still is the file the note names, and stays as it is.
TEST_F(KeptMergeTest, StoppedBeforeTheIndexBecameTheBackupLeavesTheIndexAlone) {
  WriteLines("IDX/SKAV.IDX", kept);
  WriteLines("IDX/BACKUP.OWN",
             {"C:\\IDX\\SKAV.IDX", "CHECKING", test::IdentityLineOf(Path("IDX/SKAV.IDX"))});
  RecoverKeptRecords();
  EXPECT_EQ(FileLines("IDX/SKAV.IDX"), kept);
  EXPECT_FALSE(test::Exists(Path("IDX/BACKUP.OWN")));
  EXPECT_FALSE(test::Exists(Path("IDX/BACKUP.IDX")));
  EXPECT_FALSE(test::Exists(Path("IDX/XSKAVIDX.TMP")));
  EXPECT_EQ(platform::ScreenRow(1), "");
  EXPECT_TRUE(LogLines().empty());
}

// The power goes right after the merge, and the next run's start recovers what it finds. The
// merged index is synced before it takes the old one's place: no record is lost, whichever
// changes had reached the disk. On a disk that ignores syncs, where the file system commits the
// rename before the new file's bytes, the index comes back empty and every record is gone.
TEST_F(KeptMergeTest, PowerCutRightAfterTheMergeLosesNoRecord) {
  const struct {
    const char* what;
    test::PowerCutRules rules;
    size_t records;  // in the index after the recovery
  } cases[] = {
      {"names at once", {.namesAtOnce = true, .syncsWork = true}, 5},
      {"names by directory syncs", {.namesAtOnce = false, .syncsWork = true}, 5},
      {"nothing synced", {.namesAtOnce = false, .syncsWork = false}, 5},
      {"names at once, syncs ignored", {.namesAtOnce = true, .syncsWork = false}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteLines("IDX/SKAV.IDX", kept);
    PrepareIndex(run);
    WriteLines("IDX/SKAV.IDX", {fresh1, fresh2});  // as the pass appends them
    test::WatchForPowerCut(c.rules);
    MergeKeptRecords(run);
    test::CutPower();
    test::StopWatchingForPowerCut();
    RecoverKeptRecords();
    std::vector<std::string> all = Join({fresh1, fresh2}, kept);
    EXPECT_EQ(FileLines("IDX/SKAV.IDX"), c.records == 0 ? std::vector<std::string>{} : all);
    EXPECT_FALSE(test::Exists(Path("IDX/BACKUP.OWN")));
    EXPECT_FALSE(test::Exists(Path("IDX/XSKAVIDX.TMP")));
  }
}

TEST_F(KeptMergeTest, RecordsGoBackToTheIndexTheyWereKeptFrom) {
  // The interrupted run used another index (-x); this run's index is not touched by them.
  test::MakeDirs(Path("OTHER"));
  WriteLines("OTHER/MAIN.IDX", {fresh1});
  WriteLines("IDX/BACKUP.IDX", kept);
  WriteLines("IDX/BACKUP.OWN", {"C:\\OTHER\\MAIN.IDX", "CHECKING"});
  std::string mine = RecordOn(ListingLine("MINE.ZIP", "5"), "02-12-94");
  WriteLines("IDX/SKAV.IDX", {mine});
  PrepareIndex(run);
  EXPECT_EQ(FileLines("OTHER/MAIN.IDX"), Join({fresh1}, kept));
  EXPECT_EQ(FileLines("IDX/BACKUP.IDX"), (std::vector<std::string>{mine}));
  EXPECT_EQ(FileLines("IDX/BACKUP.OWN"),
            (std::vector<std::string>{"C:\\IDX\\SKAV.IDX", "CHECKING",
                                      test::IdentityLineOf(Path("IDX/BACKUP.IDX"))}));
  EXPECT_EQ(Rows(4, 5), (std::vector<std::string>{
                            "Kept records of an interrupted run put back into C:\\OTHER\\MAIN.IDX",
                            "Deleting C:\\IDX\\SKAV.IDX entries over 5 days old."}));
}

TEST_F(KeptMergeTest, OnlyTheNotedBackupGoesBack) {
  // Killed while checking; BACKUP.IDX was then put in place of the kept records by someone.
  WriteLines("IDX/SKAV.IDX", kept);
  PrepareIndex(run);
  const std::string note = test::ReadFile(Path("IDX/BACKUP.OWN"));
  const std::string forged = RecordOn(ListingLine("FORGED.ZIP", "7"), "02-12-94");
  WriteLines("IDX/OTHER.IDX", {forged});
  ASSERT_EQ(std::rename(Path("IDX/OTHER.IDX").c_str(), Path("IDX/BACKUP.IDX").c_str()), 0);
  WriteLines("IDX/SKAV.IDX", {fresh1});
  RecoverKeptRecords();
  EXPECT_EQ(FileLines("IDX/SKAV.IDX"), (std::vector<std::string>{fresh1}));
  EXPECT_EQ(test::ReadFile(Path("IDX/BACKUP.OWN")), note);  // left for the run to replace
  EXPECT_EQ(LogLines().back(),
            " Note C:\\IDX\\BACKUP.OWN not followed: C:\\IDX\\BACKUP.IDX is not the file it names");
}

// Without its note the kept records would pass for an old backup and go: a note that cannot be
// read stops the run before anything is touched.
TEST_F(KeptMergeTest, ANoteOnTheBackupThatCannotBeReadStopsTheRun) {
  WriteLines("IDX/BACKUP.IDX", kept);
  test::MakeDirs(Path("IDX/BACKUP.OWN"));
  std::string failure;
  EXPECT_EQ(test::EndStatus([&] { PrepareIndex(run); }, &failure), 1);
  EXPECT_EQ(failure, "SKAV: Path/File access error (75) opening C:\\IDX\\BACKUP.OWN (host path " +
                         Path("IDX/BACKUP.OWN") + ")");
  EXPECT_EQ(FileLines("IDX/BACKUP.IDX"), kept);
}

TEST_F(KeptMergeTest, AFailedMergeStopsTheRunAndLeavesTheRecordsForTheNext) {
  WriteLines("IDX/SKAV.IDX", kept);
  PrepareIndex(run);
  WriteLines("IDX/SKAV.IDX", {fresh1});
  // A line of the merged index.
  platform::SetFaultRule(platform::FaultRule{platform::Change::Write, "C:\\IDX\\XSKAVIDX.TMP", 1, platform::kDiskFull});
  std::string failure;
  EXPECT_EQ(test::EndStatus([&] { MergeKeptRecords(run); }, &failure), 1);
  EXPECT_EQ(failure, "SKAV: Disk full (61) writing C:\\IDX\\XSKAVIDX.TMP (host path " +
                         Path("IDX/XSKAVIDX.TMP") + ")");
  EXPECT_EQ(FileLines("IDX/SKAV.IDX"), (std::vector<std::string>{fresh1}));
  platform::ClearFaultRule();
  RecoverKeptRecords();
  EXPECT_EQ(FileLines("IDX/SKAV.IDX"), Join({fresh1}, kept));
}

// Whatever the shape of the index's lines, the kept records read as a stream give the lookups
// and the merged index that their lines give read one at a time: LF alone, a last line without
// its end, nothing after a Ctrl-Z, lines longer than any buffer of the reader.
TEST_F(KeptMergeTest, AnIndexOfAnyLineEndsGivesTheSameLookUpsAndMergedIndex) {
  const std::string a = RecordOn(ListingLine("A.ZIP", "1"), "02-12-94");
  const std::string a2 = RecordOn(ListingLine("A.ZIP", "99"), "02-09-94");
  const std::string b = RecordOn(ListingLine("B.ZIP", "2"), "02-11-94");
  const std::string e = RecordOn(ListingLine("E.ZIP", "5"), "02-12-94");
  const std::string old = RecordOn(ListingLine("OLD.ZIP", "3"), "02-01-94");  // purged by DUP
  std::string longRecord = RecordOn(ListingLine("LONG.TXT", "4"), "02-10-94");
  longRecord += std::string(100000 - longRecord.size(), 'x');
  std::string huge = RecordOn(ListingLine("HUGE.TXT", "7"), "02-10-94");
  huge += std::string(1500000 - huge.size(), 'y');
  struct LookUp {
    std::string line;
    LookUpResult result;
  };
  const LookUp aFirst = {ListingLine("A.ZIP", "1"), LookUpResult::Duplicate};
  const LookUp aLater = {ListingLine("A.ZIP", "99"), LookUpResult::Changed};  // a2 comes after a
  const LookUp bFound = {ListingLine("B.ZIP", "2"), LookUpResult::Duplicate};
  const LookUp oldGone = {ListingLine("OLD.ZIP", "3"), LookUpResult::NotFound};
  struct Case {
    const char* what;
    const char* commandLine;
    std::string index;
    std::vector<LookUp> lookUps;
    size_t held;         // records held in memory: the first of each name found
    std::string kept;    // the kept records of the merged index, after this run's record
  };
  const Case cases[] = {
      {"LF alone", "DUP", a + "\n" + old + "\n" + b + "\n" + a2 + "\n",
       {aFirst, aLater, bFound, oldGone}, 2, a + "\r\n" + b + "\r\n" + a2 + "\r\n"},
      {"a last line without its end", "DUP", a + "\r\n" + b + "\r\n" + a2,
       {aFirst, aLater, bFound}, 2, a + "\r\n" + b + "\r\n" + a2 + "\r\n"},
      {"a last line ending in CR alone", "DUP0", a + "\r\n" + b + "\r",
       {aFirst, {ListingLine("B.ZIP", "2"), LookUpResult::Duplicate}}, 2,
       a + "\r\n" + b + "\r\r\n"},
      {"a Ctrl-Z", "DUP", a + "\r\n" + b + "\r\n\x1A" + e + "\r\n",
       {aFirst, bFound, {ListingLine("E.ZIP", "5"), LookUpResult::NotFound}}, 2,
       a + "\r\n" + b + "\r\n"},
      {"a Ctrl-Z within a line", "DUP0", a + "\r\n" + b.substr(0, 20) + "\x1A" + b.substr(20),
       {aFirst, {ListingLine("B.ZIP", "2"), LookUpResult::Changed}}, 2,
       a + "\r\n" + b.substr(0, 20) + "\r\n"},
      {"a line of 100,000 characters", "DUP",
       longRecord + "\r\n" + a + "\r\n" + old + "\r\n" + b + "\n",
       {{ListingLine("LONG.TXT", "4"), LookUpResult::Duplicate}, aFirst, bFound, oldGone}, 3,
       longRecord + "\r\n" + a + "\r\n" + b + "\r\n"},
      {"a line longer than the reader's buffer, LF alone", "DUP", huge + "\n" + a + "\r\n",
       {{ListingLine("HUGE.TXT", "8"), LookUpResult::Changed}, aFirst}, 2,
       huge + "\r\n" + a + "\r\n"},
      {"CR LF lines and a record purged between them", "DUP",
       a + "\r\n" + old + "\r\n" + b + "\r\n" + a2 + "\r\n", {aLater, bFound, oldGone}, 2,
       a + "\r\n" + b + "\r\n" + a2 + "\r\n"},
      {"CR LF lines all kept", "DUP0", a + "\r\n" + old + "\r\n",
       {aFirst, {ListingLine("OLD.ZIP", "3"), LookUpResult::Duplicate}}, 2,
       a + "\r\n" + old + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(Path("IDX/BACKUP.OWN").c_str());
    FreshDupRun();
    test::Switches() = ParseCommandLine(c.commandLine);
    test::WriteFile(Path("IDX/SKAV.IDX"), c.index);
    PrepareIndex(run);
    WriteLines("IDX/SKAV.IDX", {fresh1});  // as the pass appends it
    std::vector<std::string> names;
    for (const LookUp& lookUp : c.lookUps) names.emplace_back(NameField(lookUp.line));
    PrepareLookUps(run.kept, names);
    EXPECT_EQ(run.kept.ends.size(), c.held);
    for (const LookUp& lookUp : c.lookUps)
      EXPECT_EQ(LookUpFile(run.kept, lookUp.line, NameField(lookUp.line)), lookUp.result) << lookUp.line;
    MergeKeptRecords(run);
    // Compared as a whole; the texts are too long to be shown when they differ.
    EXPECT_TRUE(test::ReadFile(Path("IDX/SKAV.IDX")) == fresh1 + "\r\n" + c.kept);
    EXPECT_TRUE(test::ReadFile(Path("IDX/BACKUP.IDX")) == c.kept);
  }
}

}  // namespace
}  // namespace skav
