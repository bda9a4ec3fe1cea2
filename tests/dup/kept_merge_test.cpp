#include "dup/dup_fixture.h"

namespace skav {
namespace {

using test::ListingLine;
using test::RecordOn;

class KeptMergeTest : public test::DupTest {
 protected:
  const std::vector<std::string> kept = {
      RecordOn(ListingLine("OLD1.ZIP", "1"), "02-11-94"),
      RecordOn(ListingLine("OLD2.ZIP", "2"), "02-10-94"),
      RecordOn(ListingLine("OLD3.ZIP", "3"), "02-09-94"),
  };
  const std::string fresh1 = RecordOn(ListingLine("NEW1.ZIP", "10"), "02-12-94");
  const std::string fresh2 = RecordOn(ListingLine("NEW2.ZIP", "20"), "02-12-94", "  Chg  ");

  std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
};

TEST_F(KeptMergeTest, ThisRunsRecordsComeFirstAndTheBackupStays) {
  WriteLines("IDX/SKAV.IDX", Join(kept, {RecordOn(ListingLine("AGED.ZIP", "4"), "02-01-94")}));
  PrepareIndex();
  WriteLines("IDX/SKAV.IDX", {fresh1, fresh2});  // as the pass appends them
  MergeKeptRecords();
  EXPECT_EQ(FileLines("IDX/SKAV.IDX"), Join({fresh1, fresh2}, kept));
  EXPECT_EQ(FileLines("IDX/BACKUP.IDX"), kept);
  EXPECT_FALSE(test::Exists(Path("IDX/BACKUP.OWN")));
  EXPECT_FALSE(test::Exists(Path("IDX/XSKAVIDX.TMP")));
  EXPECT_EQ(platform::ScreenRow(6), "Processing C:\\IDX\\SKAV.IDX");
}

TEST_F(KeptMergeTest, NoRecordOfThisRunMergesTheKeptOnesAlone) {
  WriteLines("IDX/SKAV.IDX", kept);
  PrepareIndex();
  MergeKeptRecords();
  EXPECT_EQ(FileLines("IDX/SKAV.IDX"), kept);
}

// What an interrupted run left behind, and what the next run's start makes of it.
TEST_F(KeptMergeTest, KeptRecordsOfAnInterruptedRunComeBack) {
  struct Case {
    const char* what;
    std::vector<std::string> note;
    bool indexThere;
    std::vector<std::string> index;  // before
    std::vector<std::string> after;  // the index after the recovery
    bool announced;
  };
  std::string mergedSize = std::to_string(3 * 81 + 2 * 81);  // five records of 79 + CR LF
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
    std::remove(Path("IDX/SKAV.IDX").c_str());
    if (c.indexThere) WriteLines("IDX/SKAV.IDX", c.index);
    WriteLines("IDX/BACKUP.IDX", kept);
    WriteLines("IDX/BACKUP.OWN", c.note);
    platform::ClearScreen();
    size_t logged = LogLines().size();
    RecoverKeptRecords();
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

TEST_F(KeptMergeTest, RecordsGoBackToTheIndexTheyWereKeptFrom) {
  // The interrupted run used another index (-x); this run's index is not touched by them.
  test::MakeDirs(Path("OTHER"));
  WriteLines("OTHER/MAIN.IDX", {fresh1});
  WriteLines("IDX/BACKUP.IDX", kept);
  WriteLines("IDX/BACKUP.OWN", {"C:\\OTHER\\MAIN.IDX", "CHECKING"});
  std::string mine = RecordOn(ListingLine("MINE.ZIP", "5"), "02-12-94");
  WriteLines("IDX/SKAV.IDX", {mine});
  PrepareIndex();
  EXPECT_EQ(FileLines("OTHER/MAIN.IDX"), Join({fresh1}, kept));
  EXPECT_EQ(FileLines("IDX/BACKUP.IDX"), (std::vector<std::string>{mine}));
  EXPECT_EQ(FileLines("IDX/BACKUP.OWN"),
            (std::vector<std::string>{"C:\\IDX\\SKAV.IDX", "CHECKING"}));
  EXPECT_EQ(Rows(4, 5), (std::vector<std::string>{
                            "Kept records of an interrupted run put back into C:\\OTHER\\MAIN.IDX",
                            "Deleting C:\\IDX\\SKAV.IDX entries over 5 days old."}));
}

TEST_F(KeptMergeTest, AFailedMergeStopsTheRunAndLeavesTheRecordsForTheNext) {
  WriteLines("IDX/SKAV.IDX", kept);
  PrepareIndex();
  WriteLines("IDX/SKAV.IDX", {fresh1});
  // A line of the merged index.
  platform::host.fault =
      platform::FaultRule{platform::Change::Write, "C:\\IDX\\XSKAVIDX.TMP", 1, platform::kDiskFull};
  std::string failure;
  EXPECT_EQ(test::EndStatus([] { MergeKeptRecords(); }, &failure), 1);
  EXPECT_EQ(failure, "SKAV: Disk full (61) writing C:\\IDX\\XSKAVIDX.TMP");
  EXPECT_EQ(FileLines("IDX/SKAV.IDX"), (std::vector<std::string>{fresh1}));
  platform::host.fault.reset();
  RecoverKeptRecords();
  EXPECT_EQ(FileLines("IDX/SKAV.IDX"), Join({fresh1}, kept));
}

}  // namespace
}  // namespace skav
