// SPDX-License-Identifier: GPL-2.0-or-later
#include "config/config.h"
#include "events/events_internal.h"
#include "platform/platform.h"
#include "support/run_state.h"

namespace skav {
namespace {

// Exercises RotateReceiptLists through files in a scratch IDX directory and through the emulated
// screen. A test writes RECEIVED.NOT, which holds the names still awaited, and S-UPLD.TMP, the
// copy of the new list, before it calls the rotation. The rotation turns the first into
// FREQTHEM.NOW and then the second into the new RECEIVED.NOT, so the old names have to be in place
// before the call. Settings and switches are shared state that SetUp fills in; a test that needs
// another command line replaces the switches before it rotates.
class ReceiptTest : public test::RunStateTest {
 protected:
  void SetUp() override {
    RunStateTest::SetUp();
    // Only IDX is made here. The settings name UNK and IN as well, but a test that looks into UNK
    // has to make it first.
    test::MakeDirs(Path("IDX"));
    test::Settings().INDEX_DIR = "C:\\IDX\\";
    test::Settings().UNK_DIR = "C:\\UNK\\";
    test::Settings().SATELITE_IN = "C:\\IN\\";
    // DUP without -R: with -R the rotation also shows the reprocess notice, which beeps and
    // pauses.
    test::Switches() = ParseCommandLine("DUP");
  }

  void WriteCopy(const std::string& content) { test::WriteFile(Path("IDX/S-UPLD.TMP"), content); }
  std::string File(const std::string& name) { return test::ReadFile(Path("IDX/" + name)); }
  bool Has(const std::string& name) { return test::Exists(Path("IDX/" + name)); }
};

TEST_F(ReceiptTest, NewListBecomesReceivedNotAsItIs) {
  // The empty line and the line of two blanks must both survive, because the new list goes into
  // RECEIVED.NOT line for line.
  const std::string list = "file1.zip\r\n\r\nFILE2.ZIP\r\n  \r\n";
  WriteCopy(list);
  RotateReceiptLists();
  EXPECT_EQ(File("RECEIVED.NOT"), list);
  EXPECT_FALSE(Has("FREQTHEM.NOW"));  // nothing was awaited
  EXPECT_EQ(File("S-UPLD.TMP"), list);
  // The whole directory is compared, so a work file left behind would fail the test too.
  EXPECT_EQ(test::ListDir(Path("IDX")),
            (std::vector<std::string>{"RECEIVED.NOT", "S-UPLD.TMP"}));
}

TEST_F(ReceiptTest, OutstandingNamesAreRequestedAgain) {
  test::WriteFile(Path("IDX/RECEIVED.NOT"), "A.ZIP\r\n\r\nb.zip\r\n");
  WriteCopy("NEW.ZIP\r\n");
  RotateReceiptLists();
  // The empty line between the names is dropped here, unlike in RECEIVED.NOT, and the names keep
  // their order and case.
  EXPECT_EQ(File("FREQTHEM.NOW"), "A.ZIP\r\nb.zip\r\n");
  EXPECT_EQ(File("RECEIVED.NOT"), "NEW.ZIP\r\n");
}

TEST_F(ReceiptTest, EarlierRequestGoesWhenNothingIsOutstanding) {
  const char* const states[] = {"", "\r\n\r\n", nullptr};  // nullptr: missing
  for (const char* received : states) {
    SCOPED_TRACE(received ? received : "missing");
    // Written anew on every pass, since the pass before has deleted it and the check for its
    // absence would otherwise prove nothing.
    test::WriteFile(Path("IDX/FREQTHEM.NOW"), "OLD.ZIP\r\n");
    if (received) {
      test::WriteFile(Path("IDX/RECEIVED.NOT"), received);
    } else {
      // The previous pass left NEW.ZIP in RECEIVED.NOT, which would count as an outstanding name
      // if the file stayed.
      std::remove(Path("IDX/RECEIVED.NOT").c_str());
    }
    WriteCopy("NEW.ZIP\r\n");
    RotateReceiptLists();
    EXPECT_FALSE(Has("FREQTHEM.NOW"));
    EXPECT_EQ(File("RECEIVED.NOT"), "NEW.ZIP\r\n");
  }
}

TEST_F(ReceiptTest, NoNameIsDroppedHoweverManyThereAre) {
  std::string outstanding, list;
  // The number makes each name distinct, so a lost, repeated or swapped line shows up in the
  // comparison.
  for (int i = 0; i < 10000; ++i) {
    outstanding += "OLD" + std::to_string(i) + ".ZIP\r\n";
    list += "NEW" + std::to_string(i) + ".ZIP\r\n";
  }
  test::WriteFile(Path("IDX/RECEIVED.NOT"), outstanding);
  WriteCopy(list);
  RotateReceiptLists();
  EXPECT_EQ(File("FREQTHEM.NOW"), outstanding);
  EXPECT_EQ(File("RECEIVED.NOT"), list);
}

TEST_F(ReceiptTest, ListsOfAnyShapeAreCopiedLineForLine) {
  std::string junk;
  // CR stays in the junk on purpose: without an LF after it, it is part of the line and must be
  // copied as it is.
  for (int c = 1; c < 256; ++c)
    if (c != '\n' && c != 0x1A) junk += static_cast<char>(c);
  const std::string huge(100000, 'h');
  struct Case {
    std::string received, copy, freq, newReceived;
  };
  // Each line comes out ended by CR LF, whether it ended in a bare LF, in CR LF or in nothing. In
  // the last case "B" is cut at the Ctrl-Z and the "C" line after it is never read. Its literal is
  // split because "\x1AC" would be read as one longer hex escape.
  const Case cases[] = {
      {junk + "\r\n", huge, junk + "\r\n", huge + "\r\n"},
      {"NO.END", "A.ZIP\r\nB.ZIP", "NO.END\r\n", "A.ZIP\r\nB.ZIP\r\n"},
      {huge + "\n" + junk, "", huge + "\r\n" + junk + "\r\n", ""},
      {"A\r\nB\x1A" "C\r\n", "X\x1A" "Y", "A\r\nB\r\n", "X\r\n"},  // Ctrl-Z ends a text file
  };
  for (const Case& c : cases) {
    // Shortened because a received list here can be over 100000 characters long.
    SCOPED_TRACE(c.received.substr(0, 20));
    test::WriteFile(Path("IDX/RECEIVED.NOT"), c.received);
    WriteCopy(c.copy);
    RotateReceiptLists();
    EXPECT_EQ(File("FREQTHEM.NOW"), c.freq);
    EXPECT_EQ(File("RECEIVED.NOT"), c.newReceived);
  }
}

// The working area is rows 5 to 23: the lines shown there are erased, from the bottom up.
TEST_F(ReceiptTest, WorkingAreaIsClearedAfterTheMessages) {
  for (int row = 1; row <= 25; ++row) {
    platform::Locate(row, 1);
    platform::Print("row " + std::to_string(row));
  }
  // The messages start inside the working area, over the text of rows 5 and 6, so the test shows
  // that they are erased along with the old rows. Rows 1 to 4, 24 and 25 keep their text.
  platform::Locate(5, 1);
  WriteCopy("A.ZIP\r\n");
  RotateReceiptLists();
  for (int row = 1; row <= 25; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(platform::ScreenRow(row), row >= 5 && row <= 23 ? "" : "row " + std::to_string(row));
  }
  // The cursor ends on row 6 wherever the messages began: at row 5 here, at row 1 in the test of
  // the reprocess notice.
  EXPECT_EQ(platform::CursorRow(), 6);
  EXPECT_EQ(platform::CursorColumn(), 1);
  EXPECT_EQ(platform::ScreenBeeps(), 0);
  EXPECT_EQ(platform::host.pauses, 0);
}

TEST_F(ReceiptTest, MessagesAboveTheWorkingArea) {
  WriteCopy("A.ZIP\r\n");
  RotateReceiptLists();  // from row 1, so that the lines stay above the cleared rows
  // This line appears although nothing is awaited and no FREQTHEM.NOW remains afterwards.
  EXPECT_EQ(platform::ScreenRow(1), "Creating C:\\IDX\\FREQTHEM.NOW");
  EXPECT_EQ(platform::ScreenRow(2), "Creating C:\\IDX\\RECEIVED.NOT");
  EXPECT_EQ(platform::ScreenRow(3), "");
  EXPECT_EQ(platform::ScreenRow(4), "");
}

TEST_F(ReceiptTest, ReprocessRequestIsOnlyAnnounced) {
  test::Switches() = ParseCommandLine("DUP5 -R");
  test::MakeDirs(Path("UNK"));
  // This file has to be in UNK still after the run, which shows that the notice starts no work on
  // the directory.
  test::WriteFile(Path("UNK/LOST.ZIP"), "x");
  WriteCopy("A.ZIP\r\n");
  RotateReceiptLists();
  EXPECT_EQ(platform::ScreenRow(4), "Reprocess requested on C:\\UNK\\");
  EXPECT_EQ(platform::ScreenRow(5), "");  // the rest of the notice is erased with the area
  EXPECT_EQ(platform::ScreenBeeps(), 1);
  EXPECT_EQ(platform::host.pauses, 1);
  EXPECT_EQ(platform::CursorRow(), 6);
  EXPECT_EQ(test::ListDir(Path("UNK")), std::vector<std::string>{"LOST.ZIP"});
  EXPECT_EQ(File("RECEIVED.NOT"), "A.ZIP\r\n");
}

// A failure ends the run; the names awaited until then are still in RECEIVED.NOT.
TEST_F(ReceiptTest, FailureEndsTheRunAndKeepsTheAwaitedNames) {
  struct Case {
    std::string dirName;  // made a directory, so that it cannot be opened
    std::string failure;
  };
  const Case cases[] = {
      {"FREQTHEM.NOW", "SKAV: Path/File access error (75) opening C:\\IDX\\FREQTHEM.NOW"},
      {"S-UPLD.TMP", "SKAV: Path/File access error (75) opening C:\\IDX\\S-UPLD.TMP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dirName);
    // std::remove also deletes an empty directory. Without this, the FREQTHEM.NOW directory of the
    // first case would make the second case fail on the wrong file.
    std::remove(Path("IDX/FREQTHEM.NOW").c_str());
    std::remove(Path("IDX/S-UPLD.TMP").c_str());
    test::MakeDirs(Path("IDX/" + c.dirName));
    // In the other case S-UPLD.TMP is itself the directory and cannot be written.
    if (c.dirName != "S-UPLD.TMP") WriteCopy("A.ZIP\r\n");
    test::WriteFile(Path("IDX/RECEIVED.NOT"), "OLD.ZIP\r\n");
    std::string failure;
    EXPECT_EQ(test::EndStatus([] { RotateReceiptLists(); }, &failure), 1);
    EXPECT_EQ(failure, c.failure + " (host path " + Path("IDX/" + c.dirName) + ")");
    // When S-UPLD.TMP is the one that fails, this holds only if the copy is opened before
    // RECEIVED.NOT is emptied for its new content.
    EXPECT_EQ(File("RECEIVED.NOT"), "OLD.ZIP\r\n");
  }
}

}  // namespace
}  // namespace skav
