// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstdint>

#include "services/listing.h"
#include "support/support.h"

namespace skav {
namespace {

// Checks how directory lines in several layouts become one fixed 43-column listing line or are
// dropped. The layout tables go through ExpectLines to ListingLineFor, where the layout name
// decides which columns hold the name, size, date and time. Later tests call the conversion steps
// for single fields directly, because each step must leave the rest of the line as it was.
// Generated junk then takes the same route as the tables to check the length of what is accepted.
// The tests share only constants, so their order does not matter.
struct Case {
  const char* dirLine;
  const char* listingLine;  // nullptr: dropped
};

void ExpectLines(const char* layout, std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    std::optional<std::string> got = ListingLineFor(c.dirLine, layout);
    if (c.listingLine == nullptr) {
      // The message is built only when the expectation fails, which is just when got holds a
      // string to dereference.
      EXPECT_FALSE(got.has_value()) << layout << " [" << c.dirLine << "] gave [" << *got << "]";
    } else {
      // A fatal assertion, because the comparison below dereferences got. It returns from
      // ExpectLines, so the remaining cases of that table are not run.
      ASSERT_TRUE(got.has_value()) << layout << " [" << c.dirLine << "] dropped";
      EXPECT_EQ(*got, c.listingLine) << layout << " [" << c.dirLine << "]";
    }
  }
}

// Listing lines below are written as name (12) | size (14) | blank, date, two blanks, time,
// blank (17). Every layout gives these three from its own form of the same files.
const char* const kCommandCom = "COMMAND.COM " "        54,619" " 09-30-93  06:20 ";
// Shows the midnight hour: 12:05a in the twelve-hour layouts must come out as 00:05.
const char* const kReadMe = "READ.ME     " "           123" " 01-02-94  00:05 ";
// Shows the noon hour, where 12:59p stays 12:59 instead of gaining twelve. A name without an
// extension gets no dot, only blanks up to column 12.
const char* const kNoExtension = "NOEXT       " "             0" " 12-31-99  12:59 ";

// Input here is already 43 columns wide with a grouped 14-column size, so only the name and time
// are rewritten. The <DIR> rows also have the full 43 characters, so their length alone would not
// get them dropped.
TEST(DirLines, LayoutM62) {
  ExpectLines(
      "M62",
      {
          {"COMMAND  COM        54,619 09-30-93   6:20a", kCommandCom},
          {"READ     ME            123 01-02-94  12:05a", kReadMe},
          {"NOEXT                    0 12-31-99  12:59p", kNoExtension},
          {"BIG      ZIP 1,234,567,890 12-31-99   1:05p",
           "BIG.ZIP     " " 1,234,567,890" " 12-31-99  13:05 "},
          {"last     tic           123 01-01-00  11:59p",  // upper-cased
           "LAST.TIC    " "           123" " 01-01-00  23:59 "},
          {"A        B               7 02-12-94  11:59a",
           "A.B         " "             7" " 02-12-94  11:59 "},
          // Lengths 42 and 44.
          {"COMMAND  COM       54,619 09-30-93   6:20a", nullptr},
          {"COMMAND  COM        54,619 09-30-93   6:20a ", nullptr},
          // Subdirectories, lines that begin with a blank, column 13 not blank, empty lines.
          {"SUB          <DIR>         01-02-94  12:05a", nullptr},
          {".            <DIR>         01-02-94  12:05a", nullptr},
          {" COMMAND COM        54,619 09-30-93   6:20a", nullptr},
          {" Volume in drive C has no label", nullptr},
          {"        3 file(s)        12,345 bytes", nullptr},
          {"COMMANDX COMX       54,619 09-30-93   6:20a", nullptr},
          // A size of 14 characters leaves no blank between the name and itself.
          {"BIG      ZIP12,345,678,901 12-31-99   1:05p", nullptr},
          {"", nullptr},
          // Name fields that cannot be rewritten into dotted form.
          {"AUTOEXEC.BAT        54,619 09-30-93   6:20a", nullptr},
          {"COMMAND.COM         54,619 09-30-93   6:20a", nullptr},
      });
}

// These lines have 39 characters because the size takes ten columns without commas; grouping
// widens it to 14 and gives 43. A full field such as 1234567890 touches the name on input, yet is
// kept: grouped it is 13 characters, which leaves column 13 blank.
TEST(DirLines, LayoutM50) {
  ExpectLines(
      "M50",
      {
          {"COMMAND  COM     54619 09-30-93   6:20a", kCommandCom},
          {"READ     ME        123 01-02-94  12:05a", kReadMe},
          {"BIG      ZIP 123456789 12-31-99   1:05p",
           "BIG.ZIP     " "   123,456,789" " 12-31-99  13:05 "},
          {"NOEXT                0 12-31-99  12:59p", kNoExtension},
          // Lengths 38 and 40.
          {"COMMAND  COM    54619 09-30-93   6:20a", nullptr},
          {"COMMAND  COM      54619 09-30-93   6:20a", nullptr},
          {"SUB          <DIR>     01-02-94  12:05a", nullptr},
          {" COMMAND COM     54619 09-30-93   6:20a", nullptr},
          // A size that fills its ten columns.
          {"BIG      ZIP1234567890 12-31-99   1:05p",
           "BIG.ZIP     " " 1,234,567,890" " 12-31-99  13:05 "},
          {"COMMAND.COM      54619 09-30-93   6:20a", nullptr},  // dotted names under M50
      });
}

// The size has nine columns and the date is followed by one more blank than in M50, so both
// layouts are 39 characters long. Length cannot tell them apart; only the layout name can.
TEST(DirLines, LayoutM30) {
  ExpectLines(
      "M30",
      {
          {"COMMAND  COM    54619 09-30-93    6:20a", kCommandCom},
          {"READ     ME       123 01-02-94   12:05a", kReadMe},
          {"BIG      ZIP 12345678 12-31-99    1:05p",
           "BIG.ZIP     " "    12,345,678" " 12-31-99  13:05 "},
          {"NOEXT               0 12-31-99   12:59p", kNoExtension},
          // Lengths 38 and 40.
          {"COMMAND  COM    54619 09-30-93   6:20a", nullptr},
          {"COMMAND  COM    54619 09-30-93     6:20a", nullptr},
          {"SUB          <DIR>    01-02-94   12:05a", nullptr},
          {" COMMAND COM    54619 09-30-93    6:20a", nullptr},
          // A size that fills its nine columns.
          {"BIG      ZIP123456789 12-31-99    1:05p",
           "BIG.ZIP     " "   123,456,789" " 12-31-99  13:05 "},
      });
}

// Names are already dotted and times already in 24-hour form, so the work is in the size and the
// spacing. Nine size columns and two blanks become 14 columns and one blank, which turns 39
// characters into 43.
TEST(DirLines, Layout450) {
  ExpectLines(
      "450",
      {
          {"COMMAND.COM     54619  09-30-93  06:20 ", kCommandCom},
          {"READ.ME           123  01-02-94  00:05 ", kReadMe},
          {"NOEXT               0  12-31-99  11:59 ",
           "NOEXT       " "             0" " 12-31-99  11:59 "},
          {"A.B                 7  02-12-94  12:05 ",
           "A.B         " "             7" " 02-12-94  12:05 "},
          {"BIG.ZIP      12345678  12-31-99  13:05 ",
           "BIG.ZIP     " "    12,345,678" " 12-31-99  13:05 "},
          // A size that fills its nine columns.
          {"BIG.ZIP     123456789  12-31-99  13:05 ",
           "BIG.ZIP     " "   123,456,789" " 12-31-99  13:05 "},
          {"LAST.TIC          123  01-01-00  23:59 ",
           "LAST.TIC    " "           123" " 01-01-00  23:59 "},
          {"AUTOEXEC.BAT      123  01-01-00  09:30 ",
           "AUTOEXEC.BAT" "           123" " 01-01-00  09:30 "},
          // 39 characters and more: column 39 must be blank, the rest is cut off.
          {"COMMAND.COM     54619  09-30-93  06:20 4DOS description", kCommandCom},
          {"COMMAND.COM     54619  09-30-93  06:20X", nullptr},
          {"COMMAND.COM     54619  09-30-93  06:20", nullptr},  // 38
          {"SUB            <DIR>  01-02-94  00:05 ", nullptr},
          {" COMMAND.COM    54619  09-30-93  06:20 ", nullptr},
      });
}

// An unknown layout name is no error. The name keeps its blank-separated form and 6:20a becomes
// 06:20, but a line of 33 characters is still dropped.
TEST(DirLines, OtherLayoutsOnlyConvertTheTime) {
  ExpectLines("XYZ", {
                         {"COMMAND  COM        54,619 09-30-93   6:20a",
                          "COMMAND  COM        54,619 09-30-93  06:20 "},
                         {"COMMAND  COM 54619 09-30-93 6:20a", nullptr},  // too short
                     });
}

// Both functions edit the line in place within its first 12 columns; the " rest" tail shows that
// nothing after them moves. A dot already in the field makes NameToDottedForm return false, and
// the line's content is then not checked.
TEST(DirLines, NameFieldBothWays) {
  const struct {
    const char* dirForm;
    const char* dotted;  // nullptr: cannot be rewritten
  } cases[] = {
      {"COMMAND  COM", "COMMAND.COM "}, {"READ     ME ", "READ.ME     "},
      {"NOEXT       ", "NOEXT       "}, {"AUTOEXEC BAT", "AUTOEXEC.BAT"},
      {"A        B  ", "A.B         "}, {"AUTOEXEC.BAT", nullptr},
      {"COMMAND.COM ", nullptr},
  };
  for (const auto& c : cases) {
    std::string line = std::string(c.dirForm) + " rest";
    bool rewritten = NameToDottedForm(line);
    EXPECT_EQ(rewritten, c.dotted != nullptr) << c.dirForm;
    if (rewritten) {
      EXPECT_EQ(line, std::string(c.dotted) + " rest");
    }
  }
  const struct {
    const char* dotted;
    const char* dirForm;
  } back[] = {
      {"COMMAND.COM ", "COMMAND  COM"}, {"READ.ME     ", "READ     ME "},
      {"NOEXT       ", "NOEXT       "}, {"AUTOEXEC.BAT", "AUTOEXEC BAT"},
  };
  for (const auto& c : back) {
    std::string line = std::string(c.dotted) + " rest";
    NameToDirForm(line);
    EXPECT_EQ(line, std::string(c.dirForm) + " rest");
  }
}

// Ten columns go in and 14 come out, aligned right. 1234567890 gains three commas and one leading
// blank, 123 gains only blanks, and a blank field stays blank without a stray comma.
TEST(DirLines, SizeGrouping) {
  EXPECT_EQ(GroupedSizeField("     47845"), "        47,845");
  EXPECT_EQ(GroupedSizeField("1234567890"), " 1,234,567,890");
  EXPECT_EQ(GroupedSizeField("       123"), "           123");
  EXPECT_EQ(GroupedSizeField("    123456"), "       123,456");
  EXPECT_EQ(GroupedSizeField("      1000"), "         1,000");
  EXPECT_EQ(GroupedSizeField("          "), "              ");
}

TEST(DirLines, TimeConversion) {
  // Exactly 37 characters (12 + 14 + 11), so the time appended to it starts in column 38 and its A
  // or P lands in column 43.
  const std::string front = "NAME.EXT    " "             1" " 02-12-94  ";
  const struct {
    const char* time;
    const char* converted;
  } cases[] = {
      {"12:05A", "00:05 "}, {"12:05P", "12:05 "}, {" 1:05P", "13:05 "}, {" 9:30A", "09:30 "},
      {"11:59P", "23:59 "}, {"11:59A", "11:59 "}, {"10:00P", "22:00 "},
  };
  for (const auto& c : cases) {
    std::string line = front + c.time;
    ConvertTime(line);
    EXPECT_EQ(line, front + c.converted) << c.time;
  }
  // "12" with a marker that is not column 43 alone stays 12; short lines lose nothing.
  std::string longer = front + "12:05A X";
  // Column 43 is blanked here too, but the text after it keeps its place and the hour is not
  // turned into 00.
  ConvertTime(longer);
  EXPECT_EQ(longer, front + "12:05  X");
  // Ends at column 38, the tens digit of the hour. That blank becomes 0, and the missing marker
  // column must not be touched or added.
  std::string short38 = front.substr(0, 37) + " ";
  ConvertTime(short38);
  EXPECT_EQ(short38, front.substr(0, 37) + "0");
}

// Junk of every kind is dropped or comes out as a 43-character line, never read out of range.
TEST(DirLines, BadInput) {
  // A fixed seed gives the same lines on each run, so a failure can be repeated. The unsigned
  // arithmetic wraps around by definition.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  const std::string alphabet = " 0123456789:.-apAPXZ<>DIR\r\t\x1A\xFF";
  // Extremes the generator below cannot reach: very long lines, and lines near the accepted length
  // made only of NUL or 0xFF bytes.
  std::vector<std::string> lines = {std::string(100000, 'A'), std::string(100000, ' '),
                                    std::string(44, '\0'), std::string(43, '\xFF')};
  for (int i = 0; i < 20000; ++i) {
    // Lengths run from 0 to 49, which takes in both accepted lengths, 39 and 43, and their
    // neighbours.
    std::string line(next() % 50, ' ');
    // About a quarter of the characters may be any byte; the others come from the alphabet, which
    // makes plausible digits, colons and markers more frequent.
    for (char& c : line)
      c = next() % 4 == 0 ? static_cast<char>(next() % 256) : alphabet[next() % alphabet.size()];
    // A line that begins with a blank is dropped early, so a letter goes first to let the junk get
    // further. The blank in column 13 below serves the same end.
    if (!line.empty()) line[0] = static_cast<char>('A' + next() % 26);
    if (line.size() > 12) line[12] = ' ';
    lines.push_back(line);
  }
  for (const char* layout : {"M62", "M50", "M30", "450"}) {
    int accepted = 0;
    for (const std::string& line : lines) {
      std::optional<std::string> got = ListingLineFor(line, layout);
      if (!got) continue;
      ++accepted;
      EXPECT_EQ(got->size(), 43u) << layout << " [" << line << "]";
    }
    EXPECT_GT(accepted, 0) << layout;  // the junk did reach the layout steps
  }
  // The results are ignored, since no fixed length is expected for an unknown layout; the calls
  // only have to return.
  for (const std::string& line : lines) ListingLineFor(line, "OTHER");
}

}  // namespace
}  // namespace skav
