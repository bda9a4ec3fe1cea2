// SPDX-License-Identifier: GPL-2.0-or-later
#include "config/config.h"
#include "events/events_internal.h"
#include "platform/platform.h"
#include "services/system_log.h"
#include "services/text.h"
#include "support/run_state.h"

namespace skav {
namespace {

// Checks how DetectUpload decides that the upload list is new and what it records. The list's
// directory entry is compared with the one RememberedUploadEntry finds in the master log; if they
// differ, the list is copied to S-UPLD.TMP and judged by the length of its first line. An accepted
// list is appended to the master log as a blank line, the entry, a separator and the list's lines.
// That record is the only memory between runs, so NextRun clears the screen and the facts in
// ctx.upload but leaves the files alone. A refused list leaves no record and is found new again.
const std::string kSeparator = std::string(43, '=') + "   ";
const std::string kThreeNames = "FILE1.ZIP\r\nFILE2.ZIP\r\nFILE3.ZIP\r\n";  // 33 bytes

// The listing line of C:\UPLOADS.LST dated 02-10-94 13:45 with a size field of `size`.
std::string Entry(const std::string& size, const std::string& time = "13:45") {
  // The size is right-aligned in 14 columns, so "33" gets 12 blanks before it; it must not be
  // longer than 14. The whole line is then 12 + 14 + 1 + 8 + 2 + 5 + 1 = 43 characters.
  return "UPLOADS.LST " + std::string(14 - size.size(), ' ') + size + " 02-10-94  " + time + " ";
}

class UploadTest : public test::RunStateTest {
 protected:
  void SetUp() override {
    RunStateTest::SetUp();
    // The clock stands two days after the list's date, so a 02-10-94 in an entry can only come
    // from the file's own time.
    InitWith({"SKAV_CLOCK=02-12-1994 21:05:09"});
    test::MakeDirs(Path("IDX"));
    test::MakeDirs(Path("LOGS"));
    // Entry() spells out the listing line that this layout gives; the two have to change together.
    test::Settings().DirLayout = "M62";
    test::Settings().INDEX_DIR = "C:\\IDX\\";
    test::Settings().UploadLogPath = "C:\\LOGS\\UPLDMSTR.LOG";
    test::Settings().UPLD_FILE = "C:\\UPLOADS.LST";
    ASSERT_EQ(platform::CodeOf(platform::OpenForAppending(ctx.systemLog, "C:\\LOGS\\SKAV.LOG")), platform::kOk);
  }

  void WriteList(const std::string& content, const std::string& when = "02-10-1994 13:45") {
    test::WriteFile(Path("UPLOADS.LST"), content);
    // The time is set after the write, since writing stamps the file with the current time.
    test::SetTime(Path("UPLOADS.LST"), when);
  }

  // What the next run starts from: a fresh screen and no facts.
  void NextRun() {
    platform::ClearScreen();
    ctx.upload = UploadFacts{};
  }

  std::vector<std::string> SystemLogLines() {
    // Closed so that all lines are in the file when it is read, then opened again for appending,
    // so a test can call this in mid-run and go on logging.
    platform::Close(ctx.systemLog);
    std::vector<std::string> lines = test::Lines(test::ReadFile(Path("LOGS/SKAV.LOG")));
    EXPECT_EQ(platform::CodeOf(platform::OpenForAppending(ctx.systemLog, "C:\\LOGS\\SKAV.LOG")), platform::kOk);
    return lines;
  }

  std::string MasterLog() { return test::ReadFile(Path("LOGS/UPLDMSTR.LOG")); }
};

TEST_F(UploadTest, FirstRunWithoutMasterLogRecordsTheList) {
  WriteList(kThreeNames);
  EXPECT_TRUE(DetectUpload());
  // Each name takes 9 characters and a CR LF, so the three make 3 * 11 = 33 bytes, the size in the
  // entry.
  EXPECT_EQ(MasterLog(), " \r\n" + Entry("33") + "\r\n" + kSeparator + "\r\n" + kThreeNames);
  EXPECT_EQ(test::ReadFile(Path("IDX/S-UPLD.TMP")), kThreeNames);
  EXPECT_FALSE(test::Exists(Path("IDX/ASKAVDIR.TMP")));
  EXPECT_EQ(SystemLogLines(),
            (std::vector<std::string>{" Found new C:\\UPLOADS.LST", " " + Entry("33")}));
  EXPECT_EQ(platform::ScreenRow(1), "Searching for C:\\UPLOADS.LST  NEW");
  EXPECT_EQ(platform::CursorRow(), 2);
  EXPECT_EQ(platform::CursorColumn(), 1);
  EXPECT_TRUE(ctx.upload.newListFound);
  EXPECT_TRUE(ctx.upload.newListAccepted);
}

TEST_F(UploadTest, UnchangedListErasesItsLineAndLogsNothing) {
  WriteList(kThreeNames);
  ASSERT_TRUE(DetectUpload());
  const std::string master = MasterLog();
  const size_t logged = SystemLogLines().size();
  NextRun();
  // Starting on row 5 shows that the search line is erased where it was written and the cursor put
  // back there, not at the top of the screen.
  platform::Locate(5, 1);
  EXPECT_FALSE(DetectUpload());
  EXPECT_EQ(platform::ScreenRow(5), "");
  EXPECT_EQ(platform::CursorRow(), 5);
  EXPECT_EQ(platform::CursorColumn(), 1);
  EXPECT_EQ(MasterLog(), master);
  EXPECT_EQ(SystemLogLines().size(), logged);
  EXPECT_FALSE(ctx.upload.newListFound);
  EXPECT_FALSE(ctx.upload.newListAccepted);
  EXPECT_FALSE(test::Exists(Path("IDX/ASKAVDIR.TMP")));
}

TEST_F(UploadTest, TouchedListIsFoundNew) {
  WriteList(kThreeNames);
  ASSERT_TRUE(DetectUpload());
  NextRun();
  // Same content and size, one minute later: the time alone makes the entry differ, and the list
  // is recorded a second time.
  WriteList(kThreeNames, "02-10-1994 13:46");
  EXPECT_TRUE(DetectUpload());
  EXPECT_EQ(MasterLog(), " \r\n" + Entry("33") + "\r\n" + kSeparator + "\r\n" + kThreeNames +
                             " \r\n" + Entry("33", "13:46") + "\r\n" + kSeparator + "\r\n" +
                             kThreeNames);
  EXPECT_EQ(RememberedUploadEntry(), Entry("33", "13:46"));
}

TEST_F(UploadTest, FirstLineOfThirteenIsAcceptedOfFourteenRefused) {
  struct Case {
    std::string firstLine;
    bool accepted;
  };
  // The names are 12, 13 and 14 characters long; an empty first line passes as well.
  for (const Case& c : {Case{"ABCDEFGH.IJK", true}, Case{"ABCDEFGH.IJKL", true},
                        Case{"ABCDEFGH.IJKLM", false}, Case{"", true}}) {
    SCOPED_TRACE(c.firstLine);
    // Emptied for each case, so that the check below sees only what this case recorded.
    test::WriteFile(Path("LOGS/UPLDMSTR.LOG"), "");
    NextRun();
    WriteList(c.firstLine + "\r\nNEXT.ZIP\r\n");
    EXPECT_EQ(DetectUpload(), c.accepted);
    // Found and accepted are separate facts: a refused list still counts as found.
    EXPECT_TRUE(ctx.upload.newListFound);
    EXPECT_EQ(ctx.upload.newListAccepted, c.accepted);
    EXPECT_EQ(MasterLog().empty(), !c.accepted);
  }
}

TEST_F(UploadTest, RefusedListIsFoundNewAndRefusedOnEveryRun) {
  const std::string list = "FOURTEEN.CHARS\r\nFILE1.ZIP\r\n";  // 27 bytes
  WriteList(list);
  const std::vector<std::string> refusal = {" Found new C:\\UPLOADS.LST", " " + Entry("27"),
                                            " C:\\IDX\\S-UPLD.TMP Bad - Will not log..."};
  // The second run finds the list new again because the refusal wrote no entry to compare with,
  // and it repeats the same screen and log lines.
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    NextRun();
    EXPECT_FALSE(DetectUpload());
    EXPECT_EQ(platform::ScreenRow(1), "Searching for C:\\UPLOADS.LST  NEW");
    EXPECT_EQ(platform::ScreenRow(2), "");
    EXPECT_EQ(platform::ScreenRow(3), "C:\\IDX\\S-UPLD.TMP Bad - Will not log...");
    EXPECT_EQ(platform::CursorRow(), 4);
    EXPECT_TRUE(ctx.upload.newListFound);
    EXPECT_FALSE(ctx.upload.newListAccepted);
    EXPECT_EQ(MasterLog(), "");
    // The refused list is copied all the same, since the verdict is about the copy.
    EXPECT_EQ(test::ReadFile(Path("IDX/S-UPLD.TMP")), list);
  }
  std::vector<std::string> twice = refusal;
  twice.insert(twice.end(), refusal.begin(), refusal.end());
  EXPECT_EQ(SystemLogLines(), twice);
}

TEST_F(UploadTest, EmptyListIsAcceptedWithNoListLines) {
  // There is no first line that could be too long, so the record consists of its three heading
  // lines alone.
  WriteList("");
  EXPECT_TRUE(DetectUpload());
  EXPECT_EQ(MasterLog(), " \r\n" + Entry("0") + "\r\n" + kSeparator + "\r\n");
  EXPECT_TRUE(ctx.upload.newListAccepted);
}

TEST_F(UploadTest, ListThatCannotBeOpenedEndsTheSearchQuietly) {
  test::MakeDirs(Path("LIST.DIR"));
  for (const std::string& path :
       {std::string(), std::string("C:\\MISSING.LST"), std::string("C:\\NODIR\\UPLOADS.LST"),
        std::string("C:\\LIST.DIR"), std::string("C:\\*.LST")}) {
    SCOPED_TRACE(path);
    test::Settings().UPLD_FILE = path;
    // This file matches C:\*.LST, so the last path shows that a wildcard is not resolved to a file
    // that exists.
    test::WriteFile(Path("UPLOADS.LST"), kThreeNames);
    // Removed so that the check further down proves the search creates the master log even when
    // the list cannot be opened.
    std::remove(Path("LOGS/UPLDMSTR.LOG").c_str());
    NextRun();
    EXPECT_FALSE(DetectUpload());
    const std::string line = "Searching for " + path;
    // The screen row comes back without trailing blanks, while the cursor column counts them:
    // after "Searching for " with no path it is 14 + 1 = 15.
    EXPECT_EQ(platform::ScreenRow(1), TrimTrailingBlanks(line));
    EXPECT_EQ(platform::CursorRow(), 1);
    EXPECT_EQ(platform::CursorColumn(), static_cast<int>(line.size()) + 1);
    EXPECT_EQ(MasterLog(), "");
    EXPECT_TRUE(test::Exists(Path("LOGS/UPLDMSTR.LOG")));
    EXPECT_FALSE(ctx.upload.newListFound);
    EXPECT_FALSE(test::Exists(Path("IDX/ASKAVDIR.TMP")));
    EXPECT_FALSE(test::Exists(Path("IDX/S-UPLD.TMP")));
  }
  EXPECT_TRUE(SystemLogLines().empty());
}

// The entry to compare with is the listing line of the latest record, whatever the lines of
// the lists hold: a list with a 43-character line is not new again when it has not changed.
TEST_F(UploadTest, ListHoldingAListingSizedLineIsNotNewAgain) {
  const std::string longLine(43, 'L');
  // 9 + 2 + 43 + 2 = 56 bytes. The long line has the length of a listing line, so a search by
  // length alone would take it for the entry.
  WriteList("FILE1.ZIP\r\n" + longLine + "\r\n");  // 56 bytes
  ASSERT_TRUE(DetectUpload());
  NextRun();
  EXPECT_FALSE(DetectUpload());
  EXPECT_FALSE(ctx.upload.newListFound);
  EXPECT_EQ(RememberedUploadEntry(), Entry("56"));
}

TEST_F(UploadTest, RememberedEntryIsTheLineBeforeTheLastSeparator) {
  const std::string a = Entry("10");
  const std::string b = Entry("20");
  struct Case {
    std::string log;
    std::string entry;
  };
  // A separator is 43 equals signs and three blanks, 46 characters, and must match exactly. The
  // entry is the line just before the last one, which is why the third log gives `b` although a
  // line of 43 X's follows it.
  const Case cases[] = {
      {"", ""},
      {" \r\n" + a + "\r\n" + kSeparator + "\r\nA.ZIP\r\n", a},
      {" \r\n" + a + "\r\n" + kSeparator + "\r\nA.ZIP\r\n \r\n" + b + "\r\n" + kSeparator +
           "\r\n" + std::string(43, 'X') + "\r\n",
       b},
      {" \r\n" + a + "\r\n" + kSeparator, a},  // no line end after the separator
      {a + "\r\n" + b + "\r\n", ""},            // listing-sized lines, but no record
      {kSeparator + "\r\nA.ZIP\r\n", ""},       // a separator with nothing before it
      {b + "\r\n" + kSeparator + " \r\n", ""},  // a line of 47 characters is no separator
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    test::WriteFile(Path("LOGS/UPLDMSTR.LOG"), c.log);
    EXPECT_EQ(RememberedUploadEntry(), c.entry);
  }
  std::remove(Path("LOGS/UPLDMSTR.LOG").c_str());
  // A missing log gives the same answer as an empty one, and asking for the entry creates the
  // file.
  EXPECT_EQ(RememberedUploadEntry(), "");
  EXPECT_TRUE(test::Exists(Path("LOGS/UPLDMSTR.LOG")));
}

TEST_F(UploadTest, ListsOfAnyShapeAreJudgedByTheirFirstLine) {
  std::string junk;
  // NUL is included here. The junk is 253 characters, far over the limit of 13 as a first line,
  // yet it is recorded unchanged as a later one.
  for (int c = 0; c < 256; ++c)
    if (c != '\n' && c != '\r' && c != 0x1A) junk += static_cast<char>(c);
  std::string manyNames;
  for (int i = 0; i < 10000; ++i) manyNames += "F" + std::to_string(i) + ".ZIP\r\n";
  const std::string huge(100000, 'h');
  struct Case {
    std::string content;
    bool accepted;
    std::vector<std::string> listLines;  // as recorded
  };
  // Only the first line's length counts: two control characters pass, and lines of any length may
  // follow a short first one. A last line without a line end is still recorded as a line.
  const Case cases[] = {
      {junk + "\r\nA.ZIP\r\n", false, {}},
      {"A.ZIP\r\n" + junk + "\r\n" + huge + "\r\n", true, {"A.ZIP", junk, huge}},
      {huge + "\r\n", false, {}},
      {"A.ZIP\r\nB.ZIP", true, {"A.ZIP", "B.ZIP"}},  // no line end at the end
      {"A.ZIP", true, {"A.ZIP"}},
      {"\x01\x02\r\nA.ZIP\r\n", true, {"\x01\x02", "A.ZIP"}},
      {manyNames, true, test::Lines(manyNames)},
  };
  int minute = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content.substr(0, 40));
    test::WriteFile(Path("LOGS/UPLDMSTR.LOG"), "");
    NextRun();
    // Counting from 10 keeps the minute at two digits, 13:10 to 13:16.
    WriteList(c.content, "02-10-1994 13:" + std::to_string(10 + minute++));
    EXPECT_EQ(DetectUpload(), c.accepted);
    std::vector<std::string> record = test::Lines(MasterLog());
    if (!c.accepted) {
      EXPECT_TRUE(record.empty());
      // A refused list has no record, so the indexing below would run past the end.
      continue;
    }
    // A fatal check, because the element accesses and std::equal below rely on this many lines.
    ASSERT_EQ(record.size(), 3 + c.listLines.size());
    EXPECT_EQ(record[0], " ");
    EXPECT_EQ(record[1].size(), 43u);
    EXPECT_EQ(record[1].substr(0, 12), "UPLOADS.LST ");
    EXPECT_EQ(record[2], kSeparator);
    EXPECT_TRUE(std::equal(c.listLines.begin(), c.listLines.end(), record.begin() + 3));
  }
}

}  // namespace
}  // namespace skav
