// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstdio>

#include "dup/dup_fixture.h"

namespace skav {
namespace {

using test::ListingLine;
using test::RecordOn;

class PrepareIndexTest : public test::DupTest {
 protected:
  // Runs PrepareIndex over an index of `lines` and returns what BACKUP.IDX then holds. The
  // note of the run before goes first, as its summary would have removed it.
  std::vector<std::string> Purge(const std::string& commandLine,
                                 const std::vector<std::string>& lines) {
    std::remove(Path("IDX/BACKUP.OWN").c_str());
    FreshDupRun();
    test::Switches() = ParseCommandLine(commandLine);
    WriteLines("IDX/SKAV.IDX", lines);
    PrepareIndex(run);
    return FileLines("IDX/BACKUP.IDX");
  }
};

TEST(PurgeAge, FromTheCommandLine) {
  const std::pair<const char*, long long> cases[] =
      {
          {"DUP", 5},      {"DUP -K", 5}, {"DUP3", 3},    {"DUP 3", 3},
          {"DUP0", 0},     {"DUP 0", 0},  {"DUP12X", 12}, {"DUP 3 -K", 3},
          {"DUP 1 2", 12}, {"DUP05", 0},  {"DUP  0", 5},  // two blanks: no "DUP 0" in it, and 0
                                                          // read means the default
          {"DUP-3", 0},    {"DUP -2 -K", 0},  // a negative age keeps every record
      };
  for (const auto& [commandLine, age] : cases)
    EXPECT_EQ(ReadPurgeAge(ParseCommandLine(commandLine)), age) << commandLine;
}

TEST_F(PrepareIndexTest, KeepsRecordsYoungerThanThePurgeAgeInTheirOrder) {
  std::string line = ListingLine("FILES.ZIP", "1,234");
  std::vector<std::string> index = {
      RecordOn(line, "02-12-94"), RecordOn(line, "02-08-94"),  // today, 4 days ago
      RecordOn(line, "02-07-94"), RecordOn(line, "02-01-94"),  // 5 and 11 days ago
      RecordOn(line, "02-11-94"),                              // out of order, kept
  };
  EXPECT_EQ(Purge("DUP", index), (std::vector<std::string>{index[0], index[1], index[4]}));
  EXPECT_FALSE(test::Exists(Path("IDX/SKAV.IDX")));
  // The pass reads them from BACKUP.IDX: none is held in memory.
  EXPECT_EQ(run.kept.path, "C:\\IDX\\BACKUP.IDX");
  EXPECT_TRUE(run.kept.ends.empty());
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{" Deleting C:\\IDX\\SKAV.IDX entries over 5 days old."}));
  EXPECT_EQ(Rows(3, 6),
            (std::vector<std::string>{"Today is Saturday 02-12-1994 the Julian Date is 043", "",
                                      "Deleting C:\\IDX\\SKAV.IDX entries over 5 days old.", ""}));
  EXPECT_EQ(FileLines("IDX/BACKUP.OWN"),
            (std::vector<std::string>{"C:\\IDX\\SKAV.IDX", "CHECKING",
                                      test::IdentityLineOf(Path("IDX/BACKUP.IDX"))}));

  EXPECT_EQ(Purge("DUP3", index), (std::vector<std::string>{index[0], index[4]}));
  EXPECT_EQ(Purge("DUP 0", index), index);
  EXPECT_EQ(LogLines().back(), " Deleting C:\\IDX\\SKAV.IDX entries over 0 days old.");
}

TEST_F(PrepareIndexTest, AgesByTwoDigitYearsAcrossTheCenturies) {
  struct Case {
    const char* clock;
    const char* recordDate;
    bool kept;
  };
  const Case cases[] = {
      {"01-02-2000 09:00:00", "01-01-00", true},  {"01-02-2000 09:00:00", "12-29-99", true},
      {"01-02-2000 09:00:00", "12-28-99", false}, {"01-03-2005 09:00:00", "12-31-04", true},
      {"01-03-2005 09:00:00", "03-01-05", true},  // a date to come is young
      {"01-07-1990 09:00:00", "01-05-90", true},  // 90 is 1990
      {"01-07-1991 09:00:00", "01-05-90", false}, {"01-02-1991 09:00:00", "12-30-90", true},
  };
  std::string line = ListingLine("FILES.ZIP", "1,234");
  for (const Case& c : cases) {
    StartDay(c.clock);
    std::vector<std::string> kept = Purge("DUP", {RecordOn(line, c.recordDate)});
    EXPECT_EQ(kept.size(), c.kept ? 1u : 0u) << c.clock << " " << c.recordDate;
  }
}

TEST_F(PrepareIndexTest, LinesOfAnyShape) {
  std::string young = RecordOn(ListingLine("FILES.ZIP", "1,234"), "02-10-94");
  std::string longLine = young + std::string(100000 - young.size(), 'x');
  std::string junk = young.substr(0, 61) + std::string("\x01\x00\xff\t\r-93\x1b[2J", 12);
  std::string shortDate = young.substr(0, 67);  // columns 62-67: "02-10-"
  std::string text = young + "\n" + "\r\n" + longLine + "\r\n" + junk + "\n" + young.substr(0, 61) +
                     "\r\n" + shortDate + "\r\n" + young;  // no line end
  test::WriteFile(Path("IDX/SKAV.IDX"), text);
  PrepareIndex(run);
  EXPECT_TRUE(FileLines("IDX/BACKUP.IDX") == (std::vector<std::string>{young, longLine, young}));

  FreshDupRun();
  std::remove(Path("IDX/BACKUP.OWN").c_str());
  test::Switches() = ParseCommandLine("DUP0");
  test::WriteFile(Path("IDX/SKAV.IDX"), text);
  PrepareIndex(run);
  EXPECT_TRUE(test::ReadFile(Path("IDX/BACKUP.IDX")) ==
              young + "\r\n\r\n" + longLine + "\r\n" + junk + "\r\n" + young.substr(0, 61) +
                  "\r\n" + shortDate + "\r\n" + young + "\r\n");
}

TEST_F(PrepareIndexTest, NothingPurgedGivesTheSameLinesWhateverTheLineEnds) {
  // When nothing is dropped, an index already in CR LF lines becomes BACKUP.IDX as it is; any
  // other text still gives its lines with CR LF, and nothing after a Ctrl-Z.
  const std::pair<std::string, std::string> cases[] = {
      {"ONE\r\nTWO\r\n", "ONE\r\nTWO\r\n"},
      {"ONE\nTWO\r\n", "ONE\r\nTWO\r\n"},
      {"ONE\r\nTWO", "ONE\r\nTWO\r\n"},
      {"ABC\x1AX", "ABC\r\n"},  // as long as its lines with CR LF
      {"ABC\r\n\x1A", "ABC\r\n"},
      {"", ""},
  };
  for (const auto& [index, backup] : cases) {
    std::remove(Path("IDX/BACKUP.OWN").c_str());
    FreshDupRun();
    test::Switches() = ParseCommandLine("DUP0");
    test::WriteFile(Path("IDX/SKAV.IDX"), index);
    PrepareIndex(run);
    EXPECT_EQ(test::ReadFile(Path("IDX/BACKUP.IDX")), backup);
    EXPECT_FALSE(test::Exists(Path("IDX/SKAV.IDX")));
  }
}

TEST_F(PrepareIndexTest, MissingIndexGivesAnEmptyBackupAndAnOldBackupGoes) {
  WriteLines("IDX/BACKUP.IDX", {"left by the run before"});
  PrepareIndex(run);
  EXPECT_EQ(test::ReadFile(Path("IDX/BACKUP.IDX")), "");
  EXPECT_FALSE(test::Exists(Path("IDX/SKAV.IDX")));
  EXPECT_EQ(LookUpFile(run.kept, ListingLine("A.ZIP", "1"), "A.ZIP"), LookUpResult::NotFound);
}

// The names the inbound held before the purge are looked up in the purge's own pass over the
// records: the first kept record of a name decides, a purged one counts for nothing, and a name
// listed only later is still found, by a pass of its own. Whole records (not a CR LF index)
// and a purge that drops records take the two ways of the purge.
TEST_F(PrepareIndexTest, LookUpsPreparedByThePurgeDecideAsAPassOfTheirOwn) {
  const std::string newer = RecordOn(ListingLine("A.ZIP", "2"), "02-11-94");
  const std::string older = RecordOn(ListingLine("A.ZIP", "1"), "02-10-94");
  const std::string purged = RecordOn(ListingLine("B.ZIP", "3"), "01-01-94");
  const std::string late = RecordOn(ListingLine("C.ZIP", "4"), "02-09-94");
  for (bool purging : {true, false}) {
    SCOPED_TRACE(purging ? "a record purged" : "every record kept");
    std::remove(Path("IDX/BACKUP.OWN").c_str());
    FreshDupRun();
    run.expectedNames = {"A.ZIP", "B.ZIP"};
    std::vector<std::string> index = {newer, older, late};
    if (purging) index.insert(index.begin() + 1, purged);
    WriteLines("IDX/SKAV.IDX", index);
    PrepareIndex(run);
    // Prepared already: the kept records' file is not read again.
    ASSERT_EQ(std::rename(Path("IDX/BACKUP.IDX").c_str(), Path("ASIDE.IDX").c_str()), 0);
    PrepareLookUps(run.kept, {"A.ZIP", "B.ZIP"});
    EXPECT_EQ(LookUpFile(run.kept, ListingLine("A.ZIP", "2"), "A.ZIP"), LookUpResult::Duplicate);
    EXPECT_EQ(LookUpFile(run.kept, ListingLine("A.ZIP", "1"), "A.ZIP"), LookUpResult::Changed);
    EXPECT_EQ(LookUpFile(run.kept, ListingLine("B.ZIP", "3"), "B.ZIP"), LookUpResult::NotFound);
    ASSERT_EQ(std::rename(Path("ASIDE.IDX").c_str(), Path("IDX/BACKUP.IDX").c_str()), 0);
    EXPECT_EQ(LookUpFile(run.kept, ListingLine("C.ZIP", "4"), "C.ZIP"), LookUpResult::Duplicate);
  }
}

TEST_F(PrepareIndexTest, RecordColumnByColumn) {
  std::string line = ListingLine("NODELIST.A45", "47,845", "02-11-94", "09:30");
  ASSERT_EQ(line.size(), 43u);
  std::string record = IndexRecord(line, "  Saf  ");
  ASSERT_EQ(record.size(), 79u);
  EXPECT_EQ(record.substr(0, 43), line);
  EXPECT_EQ(record.substr(43, 7), "  Saf  ");
  EXPECT_EQ(record.substr(50, 9), "Saturday ");
  EXPECT_EQ(record.substr(59, 2), "  ");
  EXPECT_EQ(record.substr(61, 8), "02-12-94");
  EXPECT_EQ(record.substr(69, 2), "  ");
  EXPECT_EQ(record.substr(71, 8), "14:05:09");

  // Past midnight the clock gives the new date and time; the day name stays the run's.
  InitWith({"SKAV_CLOCK=02-13-1994 00:00:01"});
  AppendIndexRecord(line, "  New  ");
  AppendIndexRecord(line, "  Chg  ");
  EXPECT_EQ(FileLines("IDX/SKAV.IDX"),
            (std::vector<std::string>{line + "  New  Saturday   02-13-94  00:00:01",
                                      line + "  Chg  Saturday   02-13-94  00:00:01"}));
}

}  // namespace
}  // namespace skav
