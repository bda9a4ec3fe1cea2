// SPDX-License-Identifier: GPL-2.0-or-later
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/platform.h"
#include "services/listing.h"
#include "support/support.h"

namespace skav {
namespace {

using test::Exists;
using test::Lines;
using test::ReadFile;
using test::SetTime;
using test::WriteFile;

// Checks how BuildDirListing turns saved DIR output into a sorted listing of fixed-width lines. A
// test puts DIR text into ASKAVDIR.TMP in the index directory, written by hand or produced by
// RunListingDir, and then calls Build, which leaves the listing in that same file and also returns
// its lines. Where a test looks at both results, they must agree. Since Build replaces its own
// input, another call needs fresh DIR text first.
class ListingTest : public test::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    test::MakeDirs(Path("IDX"));
  }

  // The listing of the index directory C:\IDX\ in `layout`.
  static std::vector<std::string> Build(std::string_view layout = "M62") {
    return BuildDirListing(layout, "C:\\IDX\\");
  }

  std::string Listing() const { return ReadFile(Path("IDX/ASKAVDIR.TMP")); }
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The order goes by month, day, then year, so 09-30-93 comes after both 1994 files. On the 24-hour
// clock 12:05a becomes 00:05, while 12:05p stays 12:05. Directories, headings and totals are
// dropped, and so is the AUTOEXEC.BAT row, which has a dot where the other rows have a blank. The
// EMPTY row counts although it ends in a bare LF.
TEST_F(ListingTest, DirOutputBecomesTheSortedListing) {
  WriteFile(Path("IDX/ASKAVDIR.TMP"),
            "\r\n"
            " Volume in drive C has no label\r\n"
            " Volume Serial Number is 1A2B-3C4D\r\n"
            " Directory of C:\\BBS\\IN\r\n"
            "\r\n"
            ".            <DIR>         02-12-94   9:00a\r\n"
            "..           <DIR>         02-12-94   9:00a\r\n"
            "NODELIST A45        47,845 02-12-94  12:05p\r\n"
            "readme                 123 09-30-93   6:20a\r\n"
            "SUB          <DIR>         01-02-94  12:05a\r\n"
            "EMPTY    TXT             0 01-02-94  12:05a\n"
            "AUTOEXEC.BAT           123 01-02-94  12:05a\r\n"
            "        4 file(s)         48,091 bytes\r\n"
            "                 12,345,678 bytes free\r\n");
  // A file of this name from an earlier run must neither stop the build, nor add its text to the
  // listing, nor remain afterwards.
  WriteFile(Path("IDX/XSKAVDIR.TMP"), "left over\r\n");
  std::vector<std::string> listing = Build();
  // A listing line has 43 characters: 12 for the name, 14 for the size with its commas, and 17 for
  // date and time with the blanks around them.
  std::vector<std::string> expected = {
      "EMPTY.TXT   " "             0" " 01-02-94  00:05 ",
      "NODELIST.A45" "        47,845" " 02-12-94  12:05 ",
      "README      " "           123" " 09-30-93  06:20 ",
  };
  EXPECT_EQ(Listing(), Joined(expected));
  EXPECT_EQ(listing, expected);
  EXPECT_FALSE(Exists(Path("IDX/XSKAVDIR.TMP")));
}

TEST_F(ListingTest, NothingMatched) {
  WriteFile(Path("IDX/ASKAVDIR.TMP"),
            "\r\n Volume in drive C has no label\r\n Directory of C:\\BBS\\IN\r\n\r\n"
            "File not found\r\n");
  EXPECT_TRUE(Build().empty());
  EXPECT_EQ(Listing(), "");
}

TEST_F(ListingTest, MissingDirOutputEndsTheRun) {
  // Missing DIR output must throw and not pass for an empty listing, which is what "File not
  // found" gives in NothingMatched. The failure comes from renaming ASKAVDIR.TMP, so that step is
  // the first to miss the file.
  try {
    Build();
    FAIL() << "no failure";
  } catch (const platform::Failure& failure) {
    EXPECT_EQ(failure.code, platform::kFileNotFound);
    EXPECT_EQ(failure.operation, "renaming");
    EXPECT_EQ(failure.path, "C:\\IDX\\ASKAVDIR.TMP");
  }
}

// Line i (from 0) of a set whose keys rise with i: dates by month, day, then year.
std::string DirLine(int i) {
  // Two neighbouring lines share month and day and differ in the year: i = 56 gives 02-01-94 and i
  // = 57 gives 02-01-95. The day stays within 1 to 28, so the date is valid in every month.
  char line[64];
  std::snprintf(line, sizeof line, "F%07d ZIP %13d %02d-%02d-%02d   6:20a", i, i, i / 56 + 1,
                i % 56 / 2 + 1, 94 + i % 2);
  return line;
}

std::string ListingLine(int i) {
  char line[64];
  // The same row as DirLine(i) after conversion. The size is i itself, at most 500 here, so it
  // needs no thousands comma.
  std::snprintf(line, sizeof line, "F%07d.ZIP%14d %02d-%02d-%02d  06:20 ", i, i, i / 56 + 1,
                i % 56 / 2 + 1, 94 + i % 2);
  return line;
}

TEST_F(ListingTest, AtMost500Lines) {
  for (int n : {500, 501}) {
    std::vector<std::string> dir;
    // With 501 rows the first one written is i = 500, dated 09-27-94. It has the highest key and
    // is the one that must go, so the limit keeps the first 500 in sorted order, not the first 500
    // read.
    for (int i = n - 1; i >= 0; --i) dir.push_back(DirLine(i));  // newest first
    WriteFile(Path("IDX/ASKAVDIR.TMP"), Joined(dir));
    std::vector<std::string> listing = Build();
    std::vector<std::string> expected;
    for (int i = 0; i < 500; ++i) expected.push_back(ListingLine(i));
    EXPECT_EQ(listing, expected) << n;
    EXPECT_EQ(Listing(), Joined(expected)) << n;
  }
}

// The real DIR of every DOS version gives the same listing.
TEST_F(ListingTest, RoundTripThroughDir) {
  test::MakeDirs(Path("FIX/SUB"));
  // ftruncate gives the file its size without writing any data. The time is set last, because
  // changing the size would set it to the present.
  auto file = [&](const std::string& name, long size, const std::string& when) {
    int fd = open(Path("FIX/" + name).c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
    SetTime(Path("FIX/" + name), when);
  };
  file("COMMAND.COM", 54619, "09-30-1993 06:20");
  file("READ.ME", 123, "01-02-1994 00:05");
  file("NOEXT", 0, "12-31-1999 12:59");
  file("LAST.TIC", 7, "01-01-2000 23:59");
  file("big.zip", 1234567, "02-12-1994 13:05");
  file("EARLY.TXT", 1, "03-03-1994 11:30");
  // LAST.TIC of 2000 leads because 01-01 is compared before the year, and NOEXT closes the list
  // with 12-31.
  const std::vector<std::string> expected = {
      "LAST.TIC    " "             7" " 01-01-00  23:59 ",
      "READ.ME     " "           123" " 01-02-94  00:05 ",
      "BIG.ZIP     " "     1,234,567" " 02-12-94  13:05 ",
      "EARLY.TXT   " "             1" " 03-03-94  11:30 ",
      "COMMAND.COM " "        54,619" " 09-30-93  06:20 ",
      "NOEXT       " "             0" " 12-31-99  12:59 ",
  };
  const struct {
    const char* dosVersion;
    const char* layout;
  } versions[] = {
      {"MS-DOS Version 6.20", "M62"},
      {"MS-DOS Version 5.00", "M50"},
      {"MS-DOS Version 3.30", "M30"},
      {"4DOS Version 6.02", "450"},
  };
  for (const auto& v : versions) {
    // The version has to be set before DIR runs, since it decides the columns of the output, and
    // the layout given to Build must be the one for that version.
    InitWith({std::string("SKAV_DOSVER=") + v.dosVersion});
    RunListingDir("C:\\IDX\\", "C:\\FIX\\*.*");
    EXPECT_EQ(Build(v.layout), expected) << v.layout;
    EXPECT_EQ(Lines(Listing()), expected) << v.layout;
  }
}

// A size that fills its DIR column, up to the column's first character, still makes a listing
// line: under DOS 3.30 and 4DOS a file of 100 MB or more has nine digits in nine columns, under
// DOS 5.00 a file of 1 GB or more ten in ten. A size too long for its column makes a longer
// line, which is dropped; the file stays where it is.
TEST_F(ListingTest, SizesThatFillTheirColumn) {
  test::MakeDirs(Path("BIG"));
  auto file = [&](const std::string& name, off_t size) {
    int fd = open(Path("BIG/" + name).c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
    SetTime(Path("BIG/" + name), "02-12-1994 13:05");
  };
  file("NINE.ISO", 123456789);
  file("TEN.ISO", 1234567890);
  // Ten digits with three commas take 13 of the 14 size characters, so even this line keeps its
  // fixed width and a blank after the name.
  const std::string nine = "NINE.ISO    " "   123,456,789" " 02-12-94  13:05 ";
  const std::string ten = "TEN.ISO     " " 1,234,567,890" " 02-12-94  13:05 ";
  const struct {
    const char* dosVersion;
    const char* layout;
    std::vector<std::string> expected;
  } versions[] = {
      {"MS-DOS Version 6.20", "M62", {nine, ten}},
      {"MS-DOS Version 5.00", "M50", {nine, ten}},
      {"MS-DOS Version 3.30", "M30", {nine}},
      {"4DOS Version 6.02", "450", {nine}},
  };
  for (const auto& v : versions) {
    InitWith({std::string("SKAV_DOSVER=") + v.dosVersion});
    RunListingDir("C:\\IDX\\", "C:\\BIG\\*.*");
    EXPECT_EQ(Build(v.layout), v.expected) << v.layout;
  }
}

// Junk in the DIR output is dropped by the rules.
TEST_F(ListingTest, BadDirOutput) {
  std::string junk;
  for (int i = 0; i < 2000; ++i) {
    // 37 is odd, so 256 successive values of i yield each byte value once. Line ends and Ctrl-Z
    // are left out to keep the junk a single line that does not end the text early.
    char c = static_cast<char>((i * 37) % 256);
    if (c != '\n' && c != '\r' && c != '\x1A') junk += c;
  }
  WriteFile(Path("IDX/ASKAVDIR.TMP"),
            junk + "\r\n" + std::string(100000, 'X') + "\r\n" +
                "CR ONLY  TXT             1 01-02-94  12:05a\r"
                "CR ONLY  TXT             2 01-02-94  12:05a\r" +
                "\r\nNOEND    TXT             3 01-02-94  12:05a");
  // Only the last row survives, although the file ends without a line end after it. The two rows
  // separated by a bare CR give no listing lines.
  const std::vector<std::string> expected = {
      "NOEND.TXT   "
      "             3"
      " 01-02-94  00:05 "};
  EXPECT_EQ(Build(), expected);
  EXPECT_EQ(Lines(Listing()), expected);
}

}  // namespace
}  // namespace skav
