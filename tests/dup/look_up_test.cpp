// SPDX-License-Identifier: GPL-2.0-or-later
#include "dup/dup_fixture.h"

namespace skav {
namespace {

using test::ListingLine;
using test::RecordOn;

// Classes listing lines against the kept records: the first record with the line's name decides
// alone, giving Duplicate when the line agrees with it and Changed when it does not, while a name
// without a record gives NotFound. The same cases run before and after PrepareLookUps fills
// run.kept.firstRecord, so the walk and the prepared map must agree. NameField, which supplies the
// name for these lookups, is also checked by itself.
class LookUpTest : public test::DupTest {};

TEST_F(LookUpTest, TheFirstRecordOfTheNameDecides) {
  // The short record ends before any date or time, so no full listing line agrees with it, yet its
  // name still counts: SHORT.ZIP gives Changed, not NotFound.
  const std::vector<std::string> records = {
      RecordOn(ListingLine("BA.ZIP", "100"), "02-12-94"),
      RecordOn(ListingLine("INFO.TXT", "99"), "02-12-94"),
      RecordOn(ListingLine("INFO.TXT", "5"), "02-10-94"),
      "SHORT.ZIP    12",
      "",
      RecordOn(ListingLine("X.ZIP", "1,234"), "02-09-94", "  Chg  "),
      RecordOn(ListingLine("X.ZIP", "1,234", "02-01-94"), "02-08-94"),
  };
  struct Case {
    std::string line;
    LookUpResult result;
  };
  const Case cases[] = {
      {ListingLine("A.ZIP", "100"), LookUpResult::NotFound},  // not part of BA.ZIP
      {ListingLine("INFO.TXT", "99"), LookUpResult::Duplicate},
      {ListingLine("INFO.TXT", "5"), LookUpResult::Changed},  // the newer record has 99
      {ListingLine("SHORT.ZIP", "12"), LookUpResult::Changed},
      {ListingLine("X.ZIP", "1,234"), LookUpResult::Duplicate},
      {ListingLine("X.ZIP", "1,234", "02-01-94"), LookUpResult::Changed},
      {ListingLine("X.ZIP", "1,234", "02-10-94", "14:06"), LookUpResult::Changed},
      {ListingLine("02-10-94", "1"), LookUpResult::NotFound},  // found in dates as text
      {ListingLine("1,234", "1"), LookUpResult::NotFound},
      {ListingLine("ZIP", "1"), LookUpResult::NotFound},
  };
  for (const std::string& record : records) AddKeptRecord(run.kept, record);

  // Without prepared names every lookup walks the records; prepared, it needs no walk.
  for (const Case& c : cases) EXPECT_EQ(LookUpFile(run.kept, c.line, NameField(c.line)), c.result) << c.line;
  std::vector<std::string> names;
  for (const Case& c : cases) names.emplace_back(NameField(c.line));
  PrepareLookUps(run.kept, names);
  // Positions count from 0: INFO.TXT stands at 1 and 2, and the map holds the first. A name
  // without a record is entered as -1 rather than left out, or at() would throw.
  EXPECT_EQ(run.kept.firstRecord.at("INFO.TXT"), 1);
  EXPECT_EQ(run.kept.firstRecord.at("A.ZIP"), -1);
  for (const Case& c : cases) EXPECT_EQ(LookUpFile(run.kept, c.line, NameField(c.line)), c.result) << c.line;
}

TEST_F(LookUpTest, PreparedNamesOfABigIndex) {
  // Many names and a few the listing asks for: the prepared result is the first record's.
  for (int i = 0; i < 20000; ++i) {
    char name[16];
    // The remainder makes 5000 names occur twice: F0000007.ZIP is record 7 and again record 15007.
    // The name takes 12 characters plus the terminating null, which fits the buffer.
    std::snprintf(name, sizeof name, "F%07d.ZIP", i % 15000);
    AddKeptRecord(run.kept, RecordOn(ListingLine(name, std::to_string(i)), "02-12-94"));
  }
  PrepareLookUps(run.kept, {"F0000007.ZIP", "F0014999.ZIP", "G0000001.ZIP", "F0000007"});
  EXPECT_EQ(run.kept.firstRecord.at("F0000007.ZIP"), 7);
  EXPECT_EQ(run.kept.firstRecord.at("F0014999.ZIP"), 14999);
  EXPECT_EQ(run.kept.firstRecord.at("G0000001.ZIP"), -1);
  EXPECT_EQ(run.kept.firstRecord.at("F0000007"), -1);
  EXPECT_EQ(LookUpFile(run.kept, ListingLine("F0000007.ZIP", "7"), "F0000007.ZIP"), LookUpResult::Duplicate);
  // This size agrees with record 15007 only; record 7 comes first and has another size.
  EXPECT_EQ(LookUpFile(run.kept, ListingLine("F0000007.ZIP", "15007"), "F0000007.ZIP"),
            LookUpResult::Changed);
}

TEST(NameField, ColumnsOneToTwelveWithoutTrailingBlanks) {
  EXPECT_EQ(NameField("FILES.ZIP      1,234"), "FILES.ZIP");
  EXPECT_EQ(NameField("NODELIST.A45 47,845"), "NODELIST.A45");
  // The x stands in column 13 and is cut off; the blank inside the name stays.
  EXPECT_EQ(NameField("A B         x"), "A B");
  EXPECT_EQ(NameField("SHORT  "), "SHORT");
  EXPECT_EQ(NameField(""), "");
}

}  // namespace
}  // namespace skav
