// SPDX-License-Identifier: GPL-2.0-or-later
// TIC pairs and their announcements when the posting message cannot be written, and the notes
// that a later TIC run finishes or refuses.
#include <cstdio>

#include "mov_test_support.h"
#include "platform/testing.h"
#include "services/notes.h"
#include "support/bbs.h"
#include "support/power_cut.h"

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
    test::Settings().DirLayout = "M62";
    test::Settings().SETTLE_TIME = 0;  // the files are written just before the run
    platform::Close(pass->movLog);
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
    test::Switches() = ParseCommandLine(commandLine);
    platform::ClearScreen();
    EXPECT_EQ(test::EndStatus([] { RunMovPass(); }), -1);
  }
  static Lines Entry(const std::string& pair) {
    return {"File: " + pair + ".ZIP" + std::string(31, ' ') + "Area: TESTS", "Desc: FILE " + pair,
            kRule};
  }
  Lines Where(const std::string& dir) { return test::ListDir(Path(dir)); }
  // A whole message that announces the pair A alone.
  static Lines MessageOfA() {
    Lines message = {kDateLine, std::string(70, '-')};
    Lines entry = Entry("A");
    message.insert(message.end(), entry.begin(), entry.end());
    message.insert(message.end(), {"Total number of files 1 ", " "});
    return message;
  }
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
    platform::SetFaultRule(platform::FaultRule{platform::Change::Write, "C:\\IDX\\STIC.MSG", c.nth,
                                               platform::kDiskFull});
    Pass("MOV -FTIC -P");
    EXPECT_EQ(FileLines("IDX/STIC.MSG"), c.message);
    EXPECT_EQ(Where("TOSS"), c.moved);
    EXPECT_TRUE(test::HasLines(FileLines("SKAV.LOG"), {" 02-12-94 14:05 Op=Stop " + stop}));
    ASSERT_EQ(platform::CodeOf(platform::OpenForAppending(ctx.systemLog, "C:\\SKAV.LOG")), platform::kOk);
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

// A new message's header takes the old message's place as a commit: a power cut right after
// the run, on a file system that commits names before the bytes of files, leaves at least the
// header, never an empty message.
TEST_F(TicPairsTest, NewMessageHeaderSurvivesAPowerCut) {
  test::WriteFile(Path("IDX/STIC.MSG"), "an older message\r\nTotal number of files 1 \r\n \r\n");
  Pair("A", 1);
  test::WatchForPowerCut({.namesAtOnce = true, .syncsWork = true});
  Pass("MOV -FTIC -P");
  test::CutPower();
  test::StopWatchingForPowerCut();
  EXPECT_EQ(FileLines("IDX/STIC.MSG"), (Lines{kDateLine, std::string(70, '-')}));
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
      // Its copies "arrived" where they already are: followed, it would delete both files.
      {"origination and destination one directory",
       "C:\\ETC\\\r\nc:/etc/\r\nX.TIC\r\nX.ZIP\r\nFREE FREE\r\n",
       note + "C:\\ETC\\X.TIC is outside HOLD_DIR, TOSS_DIR, SAFE_DIR and INDEX_DIR"},
      {"origination and destination one directory of its own",
       "C:\\IDX\\\r\nC:\\IDX\\\r\nSKAV.IDX\r\nBACKUP.IDX\r\nFREE FREE\r\n",
       note + "its origination and destination are one directory"},
      {"identities that cannot be read",
       "C:\\HOLD\\\r\nC:\\TOSS\\\r\nX.TIC\r\nX.ZIP\r\nFREE FREE\r\nID 1\r\nID 2\r\n",
       note + "its file identities are unreadable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    Fresh();
    test::MakeDirs(Path("ETC"));
    test::WriteFile(Path("ETC/X.TIC"), "File X.ZIP\r\n");
    test::WriteFile(Path("ETC/X.ZIP"), "secret");
    test::WriteFile(Path("IDX/SKAVTIC.NOT"), c.text);
    test::WriteFile(Path("IDX/SKAV.IDX"), "index");
    test::WriteFile(Path("IDX/BACKUP.IDX"), "backup");
    Pair("A", 1);
    Pass("MOV -FTIC");
    EXPECT_EQ(Where("ETC"), (Lines{"X.TIC", "X.ZIP"}));
    EXPECT_EQ(test::ReadFile(Path("IDX/SKAV.IDX")), "index");
    EXPECT_EQ(test::ReadFile(Path("IDX/BACKUP.IDX")), "backup");
    std::remove(Path("IDX/SKAV.IDX").c_str());
    std::remove(Path("IDX/BACKUP.IDX").c_str());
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
  EXPECT_EQ(FileLines("IDX/STIC.MSG"), MessageOfA());
  EXPECT_EQ(Where("TOSS"), (Lines{"A.TIC", "A.ZIP"}));
  EXPECT_EQ(Where("IDX"), (Lines{"ASKAVDIR.TMP", "STIC.MSG"}));
  EXPECT_TRUE(
      test::HasLines(FileLines("SKAV.LOG"),
                     {" Finishing the TIC pair OLD.TIC and OLD.ZIP of an interrupted run"}));
}

// The journal of a killed run: its last whole record names the pair on its way; a record cut
// short (no end line) is never followed, and its pair goes on as a new one.
TEST_F(TicPairsTest, JournalIsFollowedByItsLastWholeRecord) {
  const std::string old = "BEGIN PAIR\r\nC:\\HOLD\\\r\nC:\\TOSS\\\r\nOLD.TIC\r\nOLD.ZIP\r\n"
                          "FREE FREE\r\nEND PAIR\r\n";
  const std::string cutShort = "BEGIN PAIR\r\nC:\\HOLD\\\r\nC:\\TOSS\\\r\nA.TIC\r\n";
  const struct {
    std::string title;
    std::string journal;
    bool finished;  // the OLD pair is finished as the interrupted run's
  } cases[] = {
      {"a whole record, then one cut short", "SKAV TIC PAIRS\r\n" + old + cutShort, true},
      {"only a record cut short", "SKAV TIC PAIRS\r\n" + cutShort, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    Fresh();
    test::WriteFile(Path("IDX/SKAVTIC.NOT"), c.journal);
    Pair("A", 1);
    Pass("MOV -FTIC -P");
    Lines log = FileLines("SKAV.LOG");
    const std::string finishing = " Finishing the TIC pair ";
    EXPECT_EQ(test::CountOf(log, finishing + "OLD.TIC and OLD.ZIP of an interrupted run"),
              c.finished ? 1 : 0);
    EXPECT_EQ(test::CountOf(log, finishing + "A.TIC and A.ZIP of an interrupted run"), 0);
    EXPECT_EQ(FileLines("IDX/STIC.MSG"), MessageOfA());
    EXPECT_EQ(Where("TOSS"), (Lines{"A.TIC", "A.ZIP"}));
    EXPECT_EQ(Where("IDX"), (Lines{"ASKAVDIR.TMP", "STIC.MSG"}));
  }
}

TEST_F(TicPairsTest, CopyThatArrivedLosesOnlyItsSource) {
  // Killed after the TIC file's copy took its name in D:\TOSS\ and before its source went.
  test::Settings().TOSS_DIR = "D:\\TOSS\\";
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

TEST_F(TicPairsTest, NoteFinishesOnlyTheFilesItNamesByIdentity) {
  const struct {
    std::string title;
    bool strangerInToss;  // another A.ZIP in TOSS_DIR, as if its copy had arrived there
    bool dataReplaced;    // HOLD_DIR's A.ZIP is another file than the one noted
    Lines hold, toss, safe;
    bool olderNote = false;  // without identities
  } cases[] = {
      {"another file of that name in the destination is no copy", true, false, {},
       {"A.TIC", "A.ZIP"}, {"A.ZIP"}},
      {"nor for a note of an older version", true, false, {}, {"A.TIC", "A.ZIP"}, {"A.ZIP"},
       true},
      // Left to the loop, which takes the pair as it finds it, as any pair.
      {"a file put in the place of the noted one", false, true, {}, {"A.TIC", "A.ZIP"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    Fresh();
    Pair("A", 1);
    std::string note = "C:\\HOLD\\\r\nC:\\TOSS\\\r\nA.TIC\r\nA.ZIP\r\nFREE FREE\r\n";
    if (!c.olderNote)
      note += test::IdentityLineOf(Path("HOLD/A.TIC")) + "\r\n" +
              test::IdentityLineOf(Path("HOLD/A.ZIP")) + "\r\n";
    test::WriteFile(Path("IDX/SKAVTIC.NOT"), note);
    if (c.strangerInToss) test::WriteFile(Path("TOSS/A.ZIP"), "stranger");
    if (c.dataReplaced) {
      test::WriteFile(Path("HOLD/OTHER"), "data of A");
      ASSERT_EQ(std::rename(Path("HOLD/OTHER").c_str(), Path("HOLD/A.ZIP").c_str()), 0);
    }
    Pass("MOV -FTIC");
    EXPECT_EQ(Where("HOLD"), c.hold);
    EXPECT_EQ(Where("TOSS"), c.toss);
    EXPECT_EQ(Where("SAFE"), c.safe);
    if (c.strangerInToss) {
      EXPECT_EQ(test::ReadFile(Path("TOSS/A.ZIP")), "stranger");
      EXPECT_EQ(test::ReadFile(Path("SAFE/A.ZIP")), "data of A");
    }
    bool reported = test::HasLines(FileLines("SKAV.LOG"),
                                   {" Note C:\\IDX\\SKAVTIC.NOT not followed: C:\\HOLD\\A.ZIP "
                                    "is not the file it names"});
    EXPECT_EQ(reported, c.dataReplaced);
  }
}

TEST_F(TicPairsTest, UnfinishedMessageIsContinuedOnlyWhenItIsTheNotedFile) {
  // The note names the message file by its identity; another unfinished STIC.MSG is not it.
  Pair("A", 1);
  const std::string other = kDateLine + "\r\n" + std::string(70, '-') + "\r\n" +
                            "File: X.ZIP forged\r\n";
  test::WriteFile(Path("IDX/STIC.MSG"), other);
  test::WriteFile(Path("IDX/SKAVMSG.NOT"), "C:\\IDX\\STIC.MSG\r\nID 1 2 3 4\r\n");
  Pass("MOV -FTIC -P");
  EXPECT_EQ(FileLines("IDX/STIC.MSG"), MessageOfA());
  EXPECT_TRUE(test::HasLines(FileLines("SKAV.LOG"),
                             {" Note C:\\IDX\\SKAVMSG.NOT not followed: C:\\IDX\\STIC.MSG is not "
                              "the file it names"}));
  EXPECT_FALSE(test::Exists(Path("IDX/SKAVMSG.NOT")));
}

TEST_F(TicPairsTest, LastLineCutShortIsRemovedBeforeTheEntryGoesOn) {
  // A full disk cut the message within A's description; the pair's note holds its entry.
  Pair("A", 1);
  Lines entry = Entry("A");
  test::WriteFile(Path("IDX/STIC.MSG"),
                  kDateLine + "\r\n" + std::string(70, '-') + "\r\n" + entry[0] + "\r\nDesc: FI");
  test::WriteFile(Path("IDX/SKAVMSG.NOT"), "C:\\IDX\\STIC.MSG\r\n");
  test::WriteFile(Path("IDX/SKAVTIC.NOT"),
                  "C:\\HOLD\\\r\nC:\\TOSS\\\r\nA.TIC\r\nA.ZIP\r\nFREE FREE\r\n" +
                      test::IdentityLineOf(Path("HOLD/A.TIC")) + "\r\n" +
                      test::IdentityLineOf(Path("HOLD/A.ZIP")) + "\r\n" + entry[0] + "\r\n" +
                      entry[1] + "\r\n" + entry[2] + "\r\n");
  Pass("MOV -FTIC -P");
  EXPECT_EQ(FileLines("IDX/STIC.MSG"),
            (Lines{kDateLine, std::string(70, '-'), entry[0], entry[1], entry[2],
                   "Total number of files 1 ", " "}));
  EXPECT_EQ(Where("TOSS"), (Lines{"A.TIC", "A.ZIP"}));
  EXPECT_TRUE(test::HasLines(
      FileLines("SKAV.LOG"),
      {" 02-12-94 14:05 Op=Mend the last line of C:\\IDX\\STIC.MSG, cut short, removed"}));
}

TEST_F(TicPairsTest, DataFileStaysWithATicFileThatCannotGo) {
  // TOSS_DIR holds the TIC file's name and there is no safe directory (result 6), or the safe
  // directory is the hold directory (result 7): the pair stays whole for a later run.
  for (const std::string& safe : {std::string(), std::string("C:\\HOLD\\")}) {
    SCOPED_TRACE(safe);
    Fresh();
    test::Settings().SAFE_DIR = safe;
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
