// SPDX-License-Identifier: GPL-2.0-or-later
#include "config/config.h"
#include "events/events_internal.h"
#include "platform/platform.h"
#include "services/text.h"
#include "support/run_state.h"

namespace skav {
namespace {

// A recognised line comes back in upper case, without the blanks around the key and the equals
// sign and without one trailing backslash. The key must open the line, so a comment, a longer key
// or the key inside another value gives an empty result. The directory is all that follows the
// first equals sign, which keeps "C:\A=B" whole.
TEST(SearchLine, NormalisedAndRecognised) {
  struct Case {
    std::string configLine, searchLine, directory;
  };
  const Case cases[] = {
      {"search_in = c:\\files\\in\\", "SEARCH_IN=C:\\FILES\\IN", "C:\\FILES\\IN"},
      {"Search_In = C:\\IN", "SEARCH_IN=C:\\IN", "C:\\IN"},
      {"   SEARCH_IN=C:\\", "SEARCH_IN=C:", "C:"},
      {"SEARCH_IN=", "SEARCH_IN=", ""},
      {"SEARCH_IN=C:\\X\\\\", "SEARCH_IN=C:\\X\\", "C:\\X\\"},  // only one backslash goes
      {"SEARCH_IN=C:\\A=B", "SEARCH_IN=C:\\A=B", "C:\\A=B"},
      {"; SEARCH_IN=C:\\X", "", ""},
      {"XSEARCH_IN=C:\\X", "", ""},
      {"SEARCH_IN C:\\X", "", ""},
      {"HOLD_DIR=C:\\SEARCH_IN=", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configLine);
    EXPECT_EQ(SearchLineOf(c.configLine), c.searchLine);
    // An empty result means "not a search line". "SEARCH_IN=" is a different case: it is
    // recognised, and its directory is empty.
    if (!c.searchLine.empty()) {
      EXPECT_EQ(SearchDirectory(c.searchLine), c.directory);
    }
  }
}

// Names are looked for in the file name of a listing line only, so that a short name is not
// struck off by the date or the size of some other file.
TEST(StrikesOff, NameWithinTheFileNameColumns) {
  const std::string line = "FILE1.ZIP            1,250 12-25-94  13:45 ";
  ASSERT_EQ(line.size(), 43u);
  struct Case {
    std::string name;
    bool struck;
  };
  // The name may match anywhere in the first 12 columns. "FILE1.ZIP" and three blanks fill them
  // exactly; a fourth blank makes 13 and fails, although the line has blanks enough there. An
  // empty name strikes nothing, even though an empty string is found in any text. A name
  // containing THISISIT is struck off by any line.
  const Case cases[] = {
      {"FILE1.ZIP", true},     {"FILE1", true},          {"ILE1.Z", true},
      {"FILE1.ZIP ", true},    {"FILE1.ZIP   ", true},   {"FILE1.ZIP    ", false},
      {"25", false},           {"1,250", false},         {"12-25-94", false},
      {"13:45", false},        {"FILE2.ZIP", false},     {"FILE1.ZIP.OLD", false},
      {"THISISIT", true},      {"A-THISISIT-TOO-LONG-FOR-A-NAME", true},
      {"THISISI", false},      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StrikesOff(line, c.name), c.struck);
  }
  // The marker needs no match at all, so even an empty listing line takes it.
  EXPECT_TRUE(StrikesOff("", "THISISIT"));
}

// Each test writes a configuration with search lines and a RECEIVED.NOT of awaited names, runs
// SearchInbound, and checks which names are left and what the screen shows. ConfigPath has to be
// set here because the search reads its directories from that file.
class SearchTest : public test::RunStateTest {
 protected:
  void SetUp() override {
    RunStateTest::SetUp();
    test::MakeDirs(Path("IDX"));
    test::Settings().DirLayout = "M62";
    test::Settings().INDEX_DIR = "C:\\IDX\\";
    test::Settings().ConfigPath = "C:\\SKAV.CFG";
  }

  void WriteConfig(const std::string& text) { test::WriteFile(Path("SKAV.CFG"), text); }
  void Await(const std::string& text) { test::WriteFile(Path("IDX/RECEIVED.NOT"), text); }
  std::string Awaited() { return test::ReadFile(Path("IDX/RECEIVED.NOT")); }
  bool HasAwaited() { return test::Exists(Path("IDX/RECEIVED.NOT")); }

  // Files in a directory, one minute apart in the order given (the listing's order).
  void Files(const std::string& dir, const std::vector<std::string>& names, size_t size = 10) {
    test::MakeDirs(Path(dir));
    // Starting at 10 keeps the minute at two digits without padding; it stays valid for up to 50
    // files.
    int minute = 10;
    for (const std::string& name : names) {
      test::WriteFile(Path(dir + "/" + name), std::string(size, 'x'));
      test::SetTime(Path(dir + "/" + name), "01-01-1994 10:" + std::to_string(minute++));
    }
  }

  std::vector<std::string> Screen(int rows) {
    std::vector<std::string> screen;
    for (int row = 1; row <= rows; ++row) screen.push_back(platform::ScreenRow(row));
    return screen;
  }
};

// A.ZIP, B.ZIP and D.ZIP strike off "a.zip", "b" and "D.ZIP"; case is ignored and part of a file
// name is enough. E.ZIP stays because the only line naming its directory is commented out. The
// rewritten list is in upper case and has lost its blank line.
TEST_F(SearchTest, NamesAreStruckOffDirectoryByDirectory) {
  WriteConfig("SEARCH_IN = c:\\files\\\r\n; SEARCH_IN=C:\\NOT\r\nLOG_DIR=C:\\\r\n"
              "search_in=C:\\MORE\r\n");
  Files("FILES", {"A.ZIP", "B.ZIP", "C.TXT"});
  Files("MORE", {"D.ZIP"});
  Files("NOT", {"E.ZIP"});
  Await("a.zip\r\n\r\nD.ZIP\r\nE.ZIP\r\nb\r\n");
  SearchInbound();
  EXPECT_EQ(Awaited(), "E.ZIP\r\n");
  EXPECT_EQ(Screen(12), (std::vector<std::string>{
                            "Processing C:\\IDX\\RECEIVED.NOT",
                            "Searching all known inbound directories",
                            "",
                            "",
                            "SEARCH_IN=C:\\FILES",
                            "",
                            "A.ZIP         B.ZIP         C.TXT",
                            "",
                            "SEARCH_IN=C:\\MORE",
                            "",
                            "D.ZIP",
                            "",
                        }));
  // Neither the listing nor the rewritten list's scratch file may outlive a completed search.
  EXPECT_FALSE(test::Exists(Path("IDX/ASKAVDIR.TMP")));
  EXPECT_FALSE(test::Exists(Path("IDX/RECEIVED.$$$")));
}

// Were the second directory to start from the original list, A.ZIP would come back and the result
// would be A.ZIP and C.ZIP.
TEST_F(SearchTest, EachDirectoryWorksOnWhatTheOnesBeforeLeft) {
  WriteConfig("SEARCH_IN=C:\\ONE\r\nSEARCH_IN=C:\\TWO\r\n");
  Files("ONE", {"A.ZIP"});
  Files("TWO", {"B.ZIP"});
  Await("A.ZIP\r\nB.ZIP\r\nC.ZIP\r\n");
  SearchInbound();
  EXPECT_EQ(Awaited(), "C.ZIP\r\n");
}

// The empty list is noticed only after the next directory has been announced and listed. TWO
// therefore gets its heading but shows no names, and THREE is never reached. With nothing left to
// await, RECEIVED.NOT no longer exists.
TEST_F(SearchTest, AllFoundInTheFirstDirectoryEndsTheSearchAtTheNext) {
  WriteConfig("SEARCH_IN=C:\\ONE\r\nSEARCH_IN=C:\\TWO\r\nSEARCH_IN=C:\\THREE\r\n");
  Files("ONE", {"A.ZIP", "B.ZIP"});
  Files("TWO", {"C.ZIP"});
  Await("A.ZIP\r\nB.ZIP\r\n");
  SearchInbound();
  EXPECT_FALSE(HasAwaited());
  EXPECT_EQ(Screen(12), (std::vector<std::string>{
                            "Processing C:\\IDX\\RECEIVED.NOT",
                            "Searching all known inbound directories",
                            "",
                            "",
                            "SEARCH_IN=C:\\ONE",
                            "",
                            "A.ZIP         B.ZIP",
                            "",
                            "SEARCH_IN=C:\\TWO",
                            "",
                            "",  // listed, but no name is shown
                            "",
                        }));
  EXPECT_EQ(platform::CursorRow(), 11);
  // The listing of the second directory is left for the shutdown to remove.
  EXPECT_EQ(test::Lines(test::ReadFile(Path("IDX/ASKAVDIR.TMP"))).size(), 1u);
}

// A commented-out line, an empty file and a misspelt key all count as no search lines. The run
// must then leave no trace: 25 blank screen rows and nothing in the index directory.
TEST_F(SearchTest, NothingHappensWithoutSearchLines) {
  const std::string configs[] = {"LOG_DIR=C:\\\r\n; SEARCH_IN=C:\\ONE\r\n", "", "SEARCHIN=C:\\"};
  Files("ONE", {"A.ZIP"});
  for (const std::string& config : configs) {
    SCOPED_TRACE(config);
    WriteConfig(config);
    SearchInbound();
    EXPECT_EQ(platform::ScreenDump(), std::string(25, '\n'));
    EXPECT_FALSE(HasAwaited());
    EXPECT_EQ(test::ListDir(Path("IDX")), std::vector<std::string>{});
  }
  std::remove(Path("SKAV.CFG").c_str());  // gone since start-up: made again, empty
  SearchInbound();
  EXPECT_EQ(test::ReadFile(Path("SKAV.CFG")), "");
  EXPECT_FALSE(HasAwaited());
}

// Here the headings still appear, unlike in a run without search lines.
TEST_F(SearchTest, NothingAwaitedMeansNoDirectoryIsListed) {
  WriteConfig("SEARCH_IN=C:\\ONE\r\n");
  Files("ONE", {"A.ZIP"});
  const char* const states[] = {nullptr, "", "\r\n\r\n"};  // nullptr: missing
  for (const char* received : states) {
    SCOPED_TRACE(received ? received : "missing");
    // Each state must start on an empty screen, or its headings would not be in rows 1 and 2.
    platform::ClearScreen();
    std::remove(Path("IDX/RECEIVED.NOT").c_str());
    if (received) Await(received);
    SearchInbound();
    EXPECT_EQ(Screen(3), (std::vector<std::string>{"Processing C:\\IDX\\RECEIVED.NOT",
                                                   "Searching all known inbound directories",
                                                   ""}));
    // Blank lines come back untouched, so the list was not rewritten; a search that lists a
    // directory would have dropped them.
    EXPECT_EQ(Awaited(), received ? received : "");
    EXPECT_FALSE(test::Exists(Path("IDX/ASKAVDIR.TMP")));
  }
}

// A missing directory, a plain file, a directory holding only a subdirectory and an unknown drive
// all yield no listing lines. Even the THISISIT name then stays, since it takes a line to strike
// it off. The list is still rewritten, in upper case and without blank lines.
TEST_F(SearchTest, DirectoryWithoutFilesLeavesEveryName) {
  test::MakeDirs(Path("EMPTY"));
  test::MakeDirs(Path("EMPTY/SUB"));
  for (std::string dir : {"C:\\NOWHERE", "C:\\SKAV.CFG", "C:\\EMPTY", "Q:\\NODRIVE"}) {
    SCOPED_TRACE(dir);
    WriteConfig("SEARCH_IN=" + dir + "\r\n");
    Await("thisisit.now\r\n\r\nx.zip\r\n");
    SearchInbound();
    EXPECT_EQ(Awaited(), "THISISIT.NOW\r\nX.ZIP\r\n");
    EXPECT_FALSE(test::Exists(Path("IDX/ASKAVDIR.TMP")));
  }
}

// The single file Q.ZIP gives the one line needed. Both names containing the marker go, whatever
// their case and wherever it stands in them, while R.ZIP needs a real match.
TEST_F(SearchTest, MarkerGoesWithAnyListingLine) {
  WriteConfig("SEARCH_IN=C:\\ONE\r\n");
  Files("ONE", {"Q.ZIP"});
  Await("THISISIT\r\nR.ZIP\r\npre-thisisit-and-a-long-tail\r\n");
  SearchInbound();
  EXPECT_EQ(Awaited(), "R.ZIP\r\n");
}

// Losing the trailing backslash turns "C:\" into "C:" and "\" into an empty directory. Both must
// still mean the root, not some current directory or nothing at all.
TEST_F(SearchTest, RootsOfDrivesAreListed) {
  test::WriteFile(Path("ROOT.ZIP"), "x");
  for (std::string line : {"SEARCH_IN=C:\\", "SEARCH_IN=", "SEARCH_IN=\\"}) {
    SCOPED_TRACE(line);
    WriteConfig(line + "\r\n");
    Await("ROOT.ZIP\r\nOTHER.ZIP\r\n");
    SearchInbound();
    EXPECT_EQ(Awaited(), "OTHER.ZIP\r\n");
  }
}

// Names stand in zones of 14 columns, five to a row: "F1.ZIP" is followed by 8 blanks,
// "LONGNAME.TXT" by 2. The sixth name wraps to the next row.
TEST_F(SearchTest, NamesShownInZonesAndWrapped) {
  WriteConfig("SEARCH_IN=C:\\ONE\r\n");
  Files("ONE", {"F1.ZIP", "F2.ZIP", "LONGNAME.TXT", "F4.ZIP", "F5.ZIP", "F6.ZIP", "F7"});
  Await("NONE.ZIP\r\n");
  SearchInbound();
  EXPECT_EQ(platform::ScreenRow(7),
            "F1.ZIP        F2.ZIP        LONGNAME.TXT  F4.ZIP        F5.ZIP");
  EXPECT_EQ(platform::ScreenRow(8), "F6.ZIP        F7");
}

// More awaited names than a listing table holds: none of them is lost.
TEST_F(SearchTest, EveryAwaitedNameIsKeptHoweverManyThereAre) {
  WriteConfig("SEARCH_IN=C:\\ONE\r\n");
  Files("ONE", {"N17.ZIP", "N9999.ZIP", "N600.ZIP"}, 1250);  // dated 01-01-94, 1,250 bytes
  std::string received, left;
  // The leading N keeps the names apart: "N7.ZIP" is not part of "N17.ZIP", so exactly three of
  // the 10,000 are struck off.
  for (int i = 0; i < 10000; ++i) {
    std::string name = "N" + std::to_string(i) + ".ZIP";
    received += name + "\r\n";
    if (name != "N17.ZIP" && name != "N9999.ZIP" && name != "N600.ZIP") left += name + "\r\n";
  }
  // These three occur only in the size and date columns of the listing, so they must stay in the
  // list.
  Await(received + "25\r\n1,250\r\n01-01-94\r\n");
  SearchInbound();
  EXPECT_EQ(Awaited(), left + "25\r\n1,250\r\n01-01-94\r\n");
}

TEST_F(SearchTest, ReceivedNotOfAnyShapeKeepsItsNames) {
  std::string junk;
  // The line feed is left out because it would end the line, and 0x1A because it is the
  // end-of-file mark of DOS text. A lone carriage return stays in and must not split the name.
  for (int c = 1; c < 256; ++c)
    if (c != '\n' && c != 0x1A) junk += static_cast<char>(c);
  const std::string huge(100000, 'h');
  WriteConfig("SEARCH_IN=C:\\ONE\r\n");
  Files("ONE", {"A.ZIP"});
  Await(junk + "\r\n" + huge + "\r\na.zip\r\n\x01\x02zz\r\nno.end");
  SearchInbound();
  // Only "a.zip" is struck off. Control characters and a name of 100,000 letters survive, and the
  // last name, which had no line end, gains one.
  EXPECT_EQ(Awaited(), UpperCase(junk) + "\r\n" + UpperCase(huge) + "\r\n\x01\x02ZZ\r\nNO.END\r\n");
}

// The configuration file is only read: a read-only one does not stop the run.
TEST_F(SearchTest, ReadOnlyConfigurationIsSearched) {
  WriteConfig("SEARCH_IN=C:\\ONE\r\n");
  test::MakeReadOnly(Path("SKAV.CFG"));
  Files("ONE", {"A.ZIP"});
  Await("A.ZIP\r\nB.ZIP\r\n");
  // Here -1 means that SearchInbound returned normally instead of ending the run.
  EXPECT_EQ(test::EndStatus([] { SearchInbound(); }), -1);
  EXPECT_EQ(Awaited(), "B.ZIP\r\n");
}

}  // namespace
}  // namespace skav
