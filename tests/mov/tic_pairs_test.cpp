// TIC pairs and their announcements when the posting message cannot be written, and the notes
// that a later TIC run finishes or refuses.
#include "mov_test_support.h"
#include "services/notes.h"
#include "support/bbs.h"

namespace skav {
namespace {

using Lines = std::vector<std::string>;

const std::string kDateLine =
    std::string(12, ' ') + "The following files were received on 02-12-1994";
const std::string kRule(70, '.');

class TicPairsTest : public test::MovTest {
 protected:
  void SetUp() override {
    MovTest::SetUp();
    ctx.settings.DirLayout = "M62";
    ctx.settings.SETTLE_TIME = 0;  // the files are written just before the run
    platform::Close(ctx.movLog);
  }
  void Pair(const std::string& pair, int day) {
    std::string when = "01-0" + std::to_string(day) + "-1994 10:00";
    test::WriteFile(Path("HOLD/" + pair + ".TIC"),
                    "Area TESTS\r\nFile " + pair + ".ZIP\r\nDesc File " + pair + "\r\n");
    test::SetTime(Path("HOLD/" + pair + ".TIC"), when);
    test::WriteFile(Path("HOLD/" + pair + ".ZIP"), "data of " + pair);
  }
  // One MOV run of the pass with `commandLine`, from a fresh pass state.
  void Pass(const std::string& commandLine) {
    ctx.command = ParseCommandLine(commandLine);
    platform::ClearScreen();
    EXPECT_EQ(test::EndStatus([] { RunMovPass(); }), -1);
  }
  static Lines Entry(const std::string& pair) {
    return {"File: " + pair + ".ZIP" + std::string(31, ' ') + "Area: TESTS", "Desc: FILE " + pair,
            kRule};
  }
  Lines Where(const std::string& dir) { return test::ListDir(Path(dir)); }
};

TEST_F(TicPairsTest, PairsNotYetAnnouncedStayWhenTheMessageCannotBeWritten) {
  const std::string stop =
      "Posting stopped: Disk full (61) writing C:\\IDX\\STIC.MSG; TIC files "
      "stay in C:\\HOLD\\";
  const struct {
    std::string title;
    int nth;        // the write to STIC.MSG that is refused (A's lines are 1 to 3)
    Lines message;  // STIC.MSG after the refusal
    Lines moved;    // TOSS_DIR after it
  } cases[] = {
      {"the first entry", 1, {kDateLine, std::string(70, '-')}, {}},
      {"the second entry's first line",
       4,
       {kDateLine, std::string(70, '-'), Entry("A")[0], Entry("A")[1], kRule},
       {"A.TIC", "A.ZIP"}},
      {"the second entry's description",
       5,
       {kDateLine, std::string(70, '-'), Entry("A")[0], Entry("A")[1], kRule, Entry("B")[0]},
       {"A.TIC", "A.ZIP"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    Fresh();
    Pair("A", 1);
    Pair("B", 2);
    Pair("C", 3);
    platform::host.fault = platform::FaultRule{platform::Change::Write, "C:\\IDX\\STIC.MSG", c.nth,
                                               platform::kDiskFull};
    Pass("MOV -FTIC -P");
    EXPECT_EQ(FileLines("IDX/STIC.MSG"), c.message);
    EXPECT_EQ(Where("TOSS"), c.moved);
    EXPECT_TRUE(test::HasLines(FileLines("SKAV.LOG"), {" 02-12-94 14:05 Op=Stop " + stop}));
    ASSERT_EQ(platform::OpenForAppending(ctx.systemLog, "C:\\SKAV.LOG"), platform::kOk);
    // Room again: the next run goes on with the message, each pair announced once.
    Pass("MOV -FTIC -P");
    Lines whole = {kDateLine, std::string(70, '-')};
    for (const char* pair : {"A", "B", "C"}) {
      Lines entry = Entry(pair);
      whole.insert(whole.end(), entry.begin(), entry.end());
    }
    whole.insert(whole.end(), {"Total number of files 3 ", " "});
    EXPECT_EQ(FileLines("IDX/STIC.MSG"), whole);
    EXPECT_EQ(Where("HOLD"), Lines{});
    EXPECT_EQ(Where("IDX"), (Lines{"ASKAVDIR.TMP", "STIC.MSG"}));  // the listing is the shutdown's
  }
}

TEST_F(TicPairsTest, NotesThatAreNotFollowed) {
  const std::string note = "Note C:\\IDX\\SKAVTIC.NOT not followed: ";
  const struct {
    std::string title;
    std::string text;  // of SKAVTIC.NOT
    std::string report;
  } cases[] = {
      {"a file outside the directories",
       "C:\\ETC\\\r\nC:\\TOSS\\\r\nX.TIC\r\nX.ZIP\r\nFREE FREE\r\n",
       note + "C:\\ETC\\X.TIC is outside HOLD_DIR, TOSS_DIR, SAFE_DIR and INDEX_DIR"},
      {"a name with a path", "C:\\HOLD\\\r\nC:\\TOSS\\\r\n..\\ETC\\X.TIC\r\nX.ZIP\r\nFREE FREE\r\n",
       note + "\"..\\ETC\\X.TIC\" is no plain file name"},
      {"a mailer's rename that would arrive outside the destination",
       "C:\\HOLD\\\r\nC:\\TOSS\\\r\nX.TIC\r\nX.ZI0>..\\ETC\\X.ZIP\r\nFREE FREE\r\n",
       note + "\"..\\ETC\\X.ZIP\" is no plain file name"},
      {"too few lines", "C:\\HOLD\\\r\nC:\\TOSS\\\r\n", note + "it is incomplete"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    Fresh();
    test::MakeDirs(Path("ETC"));
    test::WriteFile(Path("ETC/X.TIC"), "File X.ZIP\r\n");
    test::WriteFile(Path("ETC/X.ZIP"), "secret");
    test::WriteFile(Path("IDX/SKAVTIC.NOT"), c.text);
    Pair("A", 1);
    Pass("MOV -FTIC");
    EXPECT_EQ(Where("ETC"), (Lines{"X.TIC", "X.ZIP"}));
    EXPECT_EQ(Where("TOSS"), (Lines{"A.TIC", "A.ZIP"}));
    EXPECT_TRUE(test::HasLines(FileLines("SKAV.LOG"), {" " + c.report}));
    // The note of the pair that moved replaced it, and went; the listing is the shutdown's.
    EXPECT_EQ(Where("IDX"), Lines{"ASKAVDIR.TMP"});
  }
}

TEST_F(TicPairsTest, NotesOfAnOlderRunWhoseFilesAreGone) {
  // A pair note whose files left long ago, and a note of a message that was finished since.
  test::WriteFile(
      Path("IDX/SKAVTIC.NOT"),
      "C:\\HOLD\\\r\nC:\\TOSS\\\r\nOLD.TIC\r\nOLD.ZIP\r\nFREE FREE\r\n" + Entry("OLD")[0] + "\r\n");
  test::WriteFile(Path("IDX/STIC.MSG"), kDateLine + "\r\nTotal number of files 0 \r\n \r\n");
  test::WriteFile(Path("IDX/SKAVMSG.NOT"), "C:\\IDX\\STIC.MSG\r\n");
  Pair("A", 1);
  Pass("MOV -FTIC -P");
  Lines message = {kDateLine, std::string(70, '-')};
  Lines entry = Entry("A");
  message.insert(message.end(), entry.begin(), entry.end());
  message.insert(message.end(), {"Total number of files 1 ", " "});
  EXPECT_EQ(FileLines("IDX/STIC.MSG"), message);
  EXPECT_EQ(Where("TOSS"), (Lines{"A.TIC", "A.ZIP"}));
  EXPECT_EQ(Where("IDX"), (Lines{"ASKAVDIR.TMP", "STIC.MSG"}));
  EXPECT_TRUE(
      test::HasLines(FileLines("SKAV.LOG"),
                     {" Finishing the TIC pair OLD.TIC and OLD.ZIP of an interrupted run"}));
}

TEST_F(TicPairsTest, CopyThatArrivedLosesOnlyItsSource) {
  // Killed after the TIC file's copy took its name in D:\TOSS\ and before its source went.
  ctx.settings.TOSS_DIR = "D:\\TOSS\\";
  Pair("A", 1);
  test::WriteFile(Path("D/TOSS/A.TIC"), "Area TESTS\r\nFile A.ZIP\r\nDesc File A\r\n");
  test::WriteFile(Path("IDX/SKAVTIC.NOT"),
                  "C:\\HOLD\\\r\nD:\\TOSS\\\r\nA.TIC\r\nA.ZIP\r\nFREE FREE\r\n");
  Pass("MOV -FTIC");
  EXPECT_EQ(Where("HOLD"), Lines{});
  EXPECT_EQ(Where("D/TOSS"), (Lines{"A.TIC", "A.ZIP"}));
  EXPECT_EQ(Where("SAFE"), Lines{});  // never taken for a collision
  EXPECT_EQ(test::ReadFile(Path("D/TOSS/A.ZIP")), "data of A");
}

TEST_F(TicPairsTest, DataFileStaysWithATicFileThatCannotGo) {
  // TOSS_DIR holds the TIC file's name and there is no safe directory (result 6), or the safe
  // directory is the hold directory (result 7): the pair stays whole for a later run.
  for (const std::string& safe : {std::string(), std::string("C:\\HOLD\\")}) {
    SCOPED_TRACE(safe);
    Fresh();
    ctx.settings.SAFE_DIR = safe;
    Pair("A", 1);
    test::WriteFile(Path("TOSS/A.TIC"), "an older TIC file");
    Pass("MOV -FTIC");
    EXPECT_EQ(Where("HOLD"), (Lines{"A.TIC", "A.ZIP"}));
    EXPECT_EQ(Where("TOSS"), Lines{"A.TIC"});
    EXPECT_EQ(test::ReadFile(Path("TOSS/A.TIC")), "an older TIC file");
  }
}

}  // namespace
}  // namespace skav
