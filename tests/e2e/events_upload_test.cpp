// SPDX-License-Identifier: GPL-2.0-or-later
#include "e2e/events_runs.h"
#include "services/text.h"

namespace skav {
namespace {

using test::HasLines;
using test::ScreenLines;

// In the master log this line stands between an entry's listing line and its names. Its 43 equals
// signs match the width of an Entry() line, and the three trailing blanks are compared too.
const std::string kSeparator = std::string(43, '=') + "   ";
// Each name takes 9 characters plus CR LF, so 3 x 11 = 33. The tests hand that size to Entry() as
// the text "33", so a change to the names must change it there as well.
const std::string kThreeNames = "FILE1.ZIP\r\nFILE2.ZIP\r\nFILE3.ZIP\r\n";  // 33 bytes
const std::string kFoundNew = " Found new C:\\BBS\\UPLOADS.LST";
// The leading blank belongs to the system log; on the screen the same sentence starts in the first
// column, which is why the refusal test spells it out again without the blank.
const std::string kRefused = " C:\\BBS\\IDX\\S-UPLD.TMP Bad - Will not log...";

// The listing line of C:\BBS\UPLOADS.LST with `size` bytes, dated 02-11-94 at `time`.
std::string Entry(const std::string& size, const std::string& time = "20:00") {
  // Right-aligns the size to end in column 26: "33" gets 14 - 2 = 12 blanks after the 12
  // characters of the name part. `size` may have at most 14 characters, because the unsigned
  // difference would wrap for a longer one.
  return "UPLOADS.LST " + std::string(14 - size.size(), ' ') + size + " 02-11-94  " + time + " ";
}

// Follows one list through its stations: the copy S-UPLD.TMP, an entry in the master log, the
// notice in the system log and the names in RECEIVED.NOT. The search directory is empty, so no
// name is struck off and RECEIVED.NOT still equals the list at the end.
TEST(UploadRuns, FirstRunWithoutMasterLogTakesTheList) {
  test::Bbs bbs;
  test::WriteEventsConfig(bbs);
  test::WriteUploadList(bbs, kThreeNames, "02-11-1994 20:00");
  test::RunResult r = bbs.Run({"DUP"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(bbs.LogLines("UPLDMSTR.LOG"),
            (std::vector<std::string>{" ", Entry("33"), kSeparator, "FILE1.ZIP", "FILE2.ZIP",
                                      "FILE3.ZIP"}));
  EXPECT_TRUE(HasLines(bbs.LogLines(), {kFoundNew, " " + Entry("33")}));
  // The work area blanked after the lists leaves no lines in the plain text.
  std::vector<std::string> screen = {"Searching for C:\\BBS\\UPLOADS.LST  NEW",
                                     "Creating C:\\BBS\\IDX\\FREQTHEM.NOW",
                                     "Creating C:\\BBS\\IDX\\RECEIVED.NOT",
                                     "",
                                     "Processing C:\\BBS\\IDX\\RECEIVED.NOT",
                                     "Searching all known inbound directories",
                                     "",
                                     "",
                                     "SEARCH_IN=C:\\BBS\\FILES",
                                     ""};
  EXPECT_TRUE(HasLines(ScreenLines(r.output), screen)) << r.output;
  EXPECT_EQ(bbs.FileLines("BBS/IDX/RECEIVED.NOT"), test::Lines(kThreeNames));
  EXPECT_EQ(bbs.FileLines("BBS/IDX/S-UPLD.TMP"), test::Lines(kThreeNames));
  // The screen announces FREQTHEM.NOW, but the file takes the names still outstanding from an
  // earlier list, and before the first list there are none.
  EXPECT_FALSE(bbs.Exists("BBS/IDX/FREQTHEM.NOW"));
}

// The second run sees the same name, size and date as the entry the first run logged, so the
// master log must come out identical.
TEST(UploadRuns, UnchangedListIsErasedAndNotLogged) {
  test::Bbs bbs;
  test::WriteEventsConfig(bbs);
  test::WriteUploadList(bbs, kThreeNames, "02-11-1994 20:00");
  bbs.Run({"DUP"});
  const std::vector<std::string> master = bbs.LogLines("UPLDMSTR.LOG");
  test::RunResult r = bbs.Run({"DUP", "-r"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(bbs.LogLines("UPLDMSTR.LOG"), master);
  // The system log grows over both runs, so the one notice counted here is that of the first run.
  EXPECT_EQ(test::CountOf(bbs.LogLines(), kFoundNew), 1);
  // The line is blanked and the search writes over it from its first column: in the plain text
  // it stays a line of its own.
  EXPECT_TRUE(HasLines(ScreenLines(r.output), {"Searching for C:\\BBS\\UPLOADS.LST",
                                               "Processing C:\\BBS\\IDX\\RECEIVED.NOT"}))
      << r.output;
  EXPECT_EQ(r.output.find("Creating"), std::string::npos);
  EXPECT_EQ(r.output.find("Reprocess"), std::string::npos);  // -r needs a new list
}

// Setting the time alone makes the list new: content and size stay at 33 bytes, and the second
// entry differs from the first just in 21:30. RECEIVED.NOT still holds the three names of the
// first run; they move to FREQTHEM.NOW before the list fills RECEIVED.NOT again, so both files end
// with the same names.
TEST(UploadRuns, TouchedListIsNewAndWhatIsOutstandingIsRequestedAgain) {
  test::Bbs bbs;
  test::WriteEventsConfig(bbs);
  test::WriteUploadList(bbs, kThreeNames, "02-11-1994 20:00");
  bbs.Run({"DUP"});
  test::SetTime(bbs.Host("BBS/UPLOADS.LST"), "02-11-1994 21:30");
  test::RunResult r = bbs.Run({"DUP"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(bbs.LogLines("UPLDMSTR.LOG"),
            (std::vector<std::string>{" ", Entry("33"), kSeparator, "FILE1.ZIP", "FILE2.ZIP",
                                      "FILE3.ZIP", " ", Entry("33", "21:30"), kSeparator,
                                      "FILE1.ZIP", "FILE2.ZIP", "FILE3.ZIP"}));
  EXPECT_TRUE(HasLines(bbs.LogLines(), {kFoundNew, " " + Entry("33", "21:30")}));
  EXPECT_EQ(bbs.FileLines("BBS/IDX/FREQTHEM.NOW"), test::Lines(kThreeNames));
  EXPECT_EQ(bbs.FileLines("BBS/IDX/RECEIVED.NOT"), test::Lines(kThreeNames));
}

// The list opens with a name of 14 characters, and the whole list is refused with it: FILE1.ZIP,
// accepted elsewhere, does not reach RECEIVED.NOT either. Length by itself is not the criterion,
// as ListsOfAnyShape passes a far longer line further down its list.
TEST(UploadRuns, RefusedListIsFoundNewAndRefusedAgainOnTheNextRun) {
  test::Bbs bbs;
  test::WriteEventsConfig(bbs);
  test::WriteUploadList(bbs, "FOURTEEN.CHARS\r\nFILE1.ZIP\r\n", "02-11-1994 20:00");  // 27 bytes
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    test::RunResult r = bbs.Run({"DUP"});
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> log = bbs.LogLines();
    EXPECT_TRUE(HasLines(log, {kFoundNew, " " + Entry("27"), kRefused}));
    // A refused list gets no master log entry, so the next run has nothing to recognise it by and
    // refuses it afresh. The system log is kept between runs, hence one refusal after the first
    // run and two after the second.
    EXPECT_EQ(test::CountOf(log, kRefused), run);
    EXPECT_TRUE(HasLines(ScreenLines(r.output),
                         {"Searching for C:\\BBS\\UPLOADS.LST  NEW", "",
                          "C:\\BBS\\IDX\\S-UPLD.TMP Bad - Will not log..."}))
        << r.output;
    EXPECT_EQ(r.output.find("Creating"), std::string::npos);
    EXPECT_EQ(bbs.FileLines("BBS/LOGS/UPLDMSTR.LOG"), std::vector<std::string>{});
    // Together with the line above: the master log is created even when nothing is entered, and
    // stays empty.
    EXPECT_TRUE(bbs.Exists("BBS/LOGS/UPLDMSTR.LOG"));
    EXPECT_EQ(bbs.FileLines("BBS/IDX/RECEIVED.NOT"), std::vector<std::string>{});
  }
}

TEST(UploadRuns, ReprocessRequestIsAnnouncedWithANewList) {
  test::Bbs bbs;
  test::WriteEventsConfig(bbs);
  test::WriteUploadList(bbs, kThreeNames, "02-11-1994 20:00");
  bbs.WriteFile("BBS/UNK/LOST.ZIP", "x");
  test::RunResult r = bbs.Run({"DUP", "-r"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(HasLines(ScreenLines(r.output),
                       {"Creating C:\\BBS\\IDX\\RECEIVED.NOT", "",
                        "Reprocess requested on C:\\BBS\\UNK\\",
                        "Moving matching files back to C:\\BBS\\IN\\",
                        "NOT IMPLIMENTED IN THIS VERSION", "",
                        "Processing C:\\BBS\\IDX\\RECEIVED.NOT"}))
      << r.output;
  // The request is announced and nothing more: the file waiting in UNK stays where it is.
  EXPECT_TRUE(bbs.Exists("BBS/UNK/LOST.ZIP"));
}

TEST(UploadRuns, NoListConfiguredOrPresent) {
  for (std::string uploadLine : {"", "UPLD_FILE=C:\\BBS\\MISSING.LST"}) {
    SCOPED_TRACE(uploadLine);
    test::Bbs bbs;
    // Built from the default configuration instead of WriteEventsConfig, which would name an
    // upload list and a search directory itself.
    std::vector<std::string> config = test::Bbs::DefaultConfig();
    if (!uploadLine.empty()) config.push_back(uploadLine);
    bbs.WriteConfig(config);
    test::RunResult r = bbs.Run({"DUP"});
    EXPECT_EQ(r.status, 0);
    // Without UPLD_FILE the name in the message is simply empty, so the text ends after "for ".
    std::string searching = uploadLine.empty() ? "Searching for " : "Searching for C:\\BBS\\MISSING.LST";
    EXPECT_NE(r.output.find(searching), std::string::npos);
    EXPECT_EQ(r.output.find(searching + "  NEW"), std::string::npos);
    EXPECT_EQ(bbs.FileLines("BBS/LOGS/UPLDMSTR.LOG"), std::vector<std::string>{});
    EXPECT_TRUE(bbs.Exists("BBS/LOGS/UPLDMSTR.LOG"));
    EXPECT_EQ(test::CountOf(bbs.LogLines(), kFoundNew), 0);
    EXPECT_FALSE(bbs.Exists("BBS/IDX/RECEIVED.NOT"));
  }
}

TEST(UploadRuns, ListsOfAnyShapeReachReceivedNot) {
  // One line of 252 characters: the byte values 1 to 255 without CR and LF, which would split it,
  // and without 0x1A, the end-of-file mark of DOS text files. The counter is an int because an
  // unsigned char could never reach 256.
  std::string junk;
  for (int c = 1; c < 256; ++c)
    if (c != '\n' && c != '\r' && c != 0x1A) junk += static_cast<char>(c);
  std::string manyNames;
  // The line end goes in front of each name but the first, giving "F0.ZIP", CR LF, "F1.ZIP" and so
  // on up to F9999.ZIP with nothing after it.
  for (int i = 0; i < 10000; ++i) manyNames += (i ? "\r\nF" : "F") + std::to_string(i) + ".ZIP";
  const std::string lists[] = {
      manyNames,  // no line end after the last name
      "\r\n" + junk + "\r\n" + std::string(100000, 'h') + "\r\n",
      "FILE1.ZIP\nFILE2.ZIP\n",
  };
  for (const std::string& list : lists) {
    // Cut to 30 characters, as the lists run to 100000 characters and more.
    SCOPED_TRACE(list.substr(0, 30));
    test::Bbs bbs;
    test::WriteEventsConfig(bbs);
    test::WriteUploadList(bbs, list, "02-11-1994 20:00");
    test::RunResult r = bbs.Run({"DUP"});
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> listLines = test::Lines(list);
    // The list with bare LF line ends is split by ScreenLines instead, so that its two names count
    // as two lines.
    if (list.find("\r\n") == std::string::npos) listLines = ScreenLines(list);
    std::vector<std::string> master = bbs.LogLines("UPLDMSTR.LOG");
    // Three heading lines (blank, listing line, separator) come before the names, so the 10000
    // names make 10003 lines. This has to be an ASSERT: the comparison below starts at the fourth
    // line and would read past the end of a shorter log.
    ASSERT_EQ(master.size(), 3 + listLines.size());
    EXPECT_TRUE(std::equal(listLines.begin(), listLines.end(), master.begin() + 3));
    // The search has rewritten it: upper case, no empty lines, nothing found.
    std::vector<std::string> awaited;
    // UpperCase is the function from services/text.h, so it also decides what is expected for the
    // bytes above 127 in the junk line.
    for (const std::string& line : listLines)
      if (!line.empty()) awaited.push_back(UpperCase(line));
    EXPECT_EQ(bbs.FileLines("BBS/IDX/RECEIVED.NOT"), awaited);
  }
}

}  // namespace
}  // namespace skav
