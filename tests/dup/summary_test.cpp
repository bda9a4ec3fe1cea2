// SPDX-License-Identifier: GPL-2.0-or-later
#include "dup/dup_fixture.h"

namespace skav {
namespace {

// Checks the closing report of a duplicate pass, on screen and in the log. The plain tests compare
// the two count-line formatters directly. The fixture tests go through Summarise, which fills the
// shared run state, lays down an empty listing file, clears the screen and only then calls
// ShowDupSummary. They then read back rows, log lines, beeps, pauses and files.
class SummaryTest : public test::DupTest {
 protected:
  // The summary after a pass with these counts; the listing file as the pass leaves it.
  void Summarise(DupCounts counts, bool movesDisabled) {
    run.counts = counts;
    run.MovesDisabled = movesDisabled;
    // Has to exist beforehand, or the later check that the summary removes it would prove nothing.
    WriteLines("IDX/ASKAVDIR.TMP", {});
    // Starts from an empty screen, so that Rows(1, n) counts from the summary's own first row.
    platform::ClearScreen();
    ShowDupSummary(run);
  }
};

TEST(CountLines, NumberFromColumnOneAndLabelFromColumnFifteen) {
  EXPECT_EQ(ScreenCountLine(3, "File(s) New"), " 3" + std::string(12, ' ') + "File(s) New");
  // The log line has one more blank before the number and one before the label: 3 + 11 characters
  // fill columns 1 to 14, the blank takes 15 and the label starts in 16.
  EXPECT_EQ(LogCountLine(3, "File(s) New"), "  3" + std::string(11, ' ') + " File(s) New");
  EXPECT_EQ(ScreenCountLine(0, "File(s) Overwrites Stopped !"),
            " 0" + std::string(12, ' ') + "File(s) Overwrites Stopped !");
  // The padding shrinks as the number grows: 5 + 9 is again 14, so the label stays in column 16.
  EXPECT_EQ(LogCountLine(500, "File(s) Changed"),
            "  500" + std::string(9, ' ') + " File(s) Changed");
  // A number too wide for the first zone pushes the label to the next one.
  EXPECT_EQ(ScreenCountLine(1234567890123, "File(s) New"),
            " 1234567890123" + std::string(14, ' ') + "File(s) New");
  // Here 15 + 13 makes 28, two zones of 14, and the label follows its blank in column 30.
  EXPECT_EQ(LogCountLine(1234567890123, "File(s) New"),
            "  1234567890123" + std::string(13, ' ') + " File(s) New");
}

TEST_F(SummaryTest, CountsMergeAndTheLoudWarningWhenNothingCouldMove) {
  // The counts are in the order new, duplicated, changed, overwrites stopped, as the rows below
  // show.
  Summarise({3, 1, 0, 2}, true);
  EXPECT_EQ(Rows(1, 20), (std::vector<std::string>{
                             "",
                             " 3            File(s) New",
                             " 1            File(s) Duplicated",
                             " 0            File(s) Changed",
                             " 2            File(s) Overwrites Stopped !",
                             "Hold And Toss Directory not defined, NO FILES MOVED !!!!!",
                             "",
                             "Processing C:\\IDX\\SKAV.IDX",
                             "",
                             "!!! WARNING !!!",
                             "",
                             "You have made the choice not to move the files to a",
                             "HOLD or TOSS derectory by NOT defining the directory in the",
                             "config file.",
                             "",
                             "DO NOT RUN SKAV again until all files are processed from the",
                             "inbound satellite directory by a tosser and\\or tic proccessing",
                             "type program or all files in the directory will be deleted the",
                             "next time you run SKAV.",
                             "",
                         }));
  // The log gets the counts and a one-line warning; the "Processing" row and the long advice are
  // for the screen only.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            " ",
                            "  3            File(s) New",
                            "  1            File(s) Duplicated",
                            "  0            File(s) Changed",
                            "  2            File(s) Overwrites Stopped !",
                            "  Hold And Toss Directory not defined, NO FILES MOVED !!!!!",
                            "  !! WARNING !! No Hold or Toss directory found !!",
                        }));
  EXPECT_EQ(platform::ScreenBeeps(), 9);
  EXPECT_EQ(platform::host.pauses, 8);
  // The summary deletes the listing that Summarise created, while the index must be there
  // afterwards.
  EXPECT_FALSE(test::Exists(Path("IDX/ASKAVDIR.TMP")));
  EXPECT_TRUE(test::Exists(Path("IDX/SKAV.IDX")));
}

TEST_F(SummaryTest, NoWarningWhenFilesCouldMove) {
  Summarise({0, 0, 0, 0}, false);
  // Zero counts are still printed. Without the "not defined" row, "Processing" moves up from row 8
  // to row 7, and row 9, where the warning would then begin, stays blank.
  EXPECT_EQ(Rows(1, 9),
            (std::vector<std::string>{
                "", " 0            File(s) New", " 0            File(s) Duplicated",
                " 0            File(s) Changed", " 0            File(s) Overwrites Stopped !", "",
                "Processing C:\\IDX\\SKAV.IDX", "", ""}));
  // The blank line and the four counts; the warning case logs two more.
  EXPECT_EQ(LogLines().size(), 5u);
  EXPECT_EQ(platform::ScreenBeeps(), 0);
  EXPECT_EQ(platform::host.pauses, 0);
}

}  // namespace
}  // namespace skav
