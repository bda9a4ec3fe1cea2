// SPDX-License-Identifier: GPL-2.0-or-later
// The rotation of the receipt lists that a killed run began, finished by the next run from the
// phase its note gives.
#include "config/config.h"
#include "events/events_internal.h"
#include "support/run_state.h"

namespace skav {
namespace {

using Lines = std::vector<std::string>;

const std::string kSeparator = std::string(43, '=') + "   ";
// The size 9 is that of "NEW.ZIP" with its CR LF. The date is a day later than the old record's,
// which tells the two entries apart.
const std::string kEntry = "UPLOADS.LST              9 02-11-94  20:00 ";
const Lines kOldRecord = {" ", "UPLOADS.LST              9 02-10-94  20:00 ", kSeparator,
                          "OLD.ZIP"};

class RotationNoteTest : public test::RunStateTest {
 protected:
  void SetUp() override {
    RunStateTest::SetUp();
    test::MakeDirs(Path("IDX"));
    test::Settings().INDEX_DIR = "C:\\IDX\\";
    test::Settings().UploadLogPath = "C:\\IDX\\UPLDMSTR.LOG";
    ASSERT_EQ(platform::CodeOf(platform::OpenForAppending(ctx.systemLog, "C:\\SKAV.LOG")), platform::kOk);
  }
  void Write(const std::string& name, const Lines& lines) {
    std::string text;
    // Each line gets its CR LF here, so callers pass bare text, and an empty element becomes an
    // empty line.
    for (const std::string& line : lines) text += line + "\r\n";
    test::WriteFile(Path("IDX/" + name), text);
  }
  Lines Read(const std::string& name) { return test::Lines(test::ReadFile(Path("IDX/" + name))); }
};

TEST_F(RotationNoteTest, FinishedFromTheNotedPhase) {
  Lines master = kOldRecord;
  master.insert(master.end(), {" ", kEntry, kSeparator, "NEW.ZIP"});
  // The first case stops after the entry line, with no separator or names, and the record must be
  // completed rather than added a second time. In the others the record is whole and must not be
  // repeated. ANCIENT.ZIP stands for a request from an earlier rotation, which must be replaced,
  // not extended.
  const struct {
    std::string title;
    std::string phase;
    Lines masterBefore;
    Lines freqBefore;
    bool namesCopy = false;  // a note of this version: the identity of S-UPLD.TMP
  } cases[] = {
      {"killed within the record",
       "FREQTHEM",
       {" ", kOldRecord[1], kSeparator, "OLD.ZIP", " ", kEntry},
       {"ANCIENT.ZIP"}},
      {"killed after the record", "FREQTHEM", master, {"ANCIENT.ZIP"}},
      {"killed before RECEIVED.NOT took the list", "RECEIVED", master, {"OLD.ZIP"}},
      {"a note naming the copy it rotates", "FREQTHEM", master, {"ANCIENT.ZIP"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    Write("UPLDMSTR.LOG", c.masterBefore);
    Write("FREQTHEM.NOW", c.freqBefore);
    Write("RECEIVED.NOT", {"OLD.ZIP", ""});
    Write("S-UPLD.TMP", {"NEW.ZIP"});
    Lines note = {kEntry, c.phase};
    // Taken after S-UPLD.TMP is written, because the line has to identify the very file that the
    // rotation will read. The cases without it show that a note of two lines is followed too.
    if (c.namesCopy) note.push_back(test::IdentityLineOf(Path("IDX/S-UPLD.TMP")));
    Write("SKAVUPL.NOT", note);
    // Cleared so that newListFound can only have been set by this pass.
    ctx.upload = UploadFacts{};
    CompleteInterruptedRotation();
    EXPECT_EQ(Read("UPLDMSTR.LOG"), master);
    EXPECT_EQ(Read("FREQTHEM.NOW"), Lines{"OLD.ZIP"});
    EXPECT_EQ(Read("RECEIVED.NOT"), Lines{"NEW.ZIP"});
    // The note goes once the work is done, so a later run finds nothing to finish.
    EXPECT_FALSE(test::Exists(Path("IDX/SKAVUPL.NOT")));
    EXPECT_TRUE(ctx.upload.newListFound);  // the culling of the interrupted run is this run's
  }
  // Closed before it is read back; the log then holds one line for each of the four cases.
  platform::Close(ctx.systemLog);
  EXPECT_EQ(test::ReadFile(Path("SKAV.LOG")),
            " Receipt lists rotated for the upload list of an interrupted run\r\n"
            " Receipt lists rotated for the upload list of an interrupted run\r\n"
            " Receipt lists rotated for the upload list of an interrupted run\r\n"
            " Receipt lists rotated for the upload list of an interrupted run\r\n");
}

TEST_F(RotationNoteTest, NoteWithAnUnknownPhaseChangesNothing) {
  Write("RECEIVED.NOT", {"OLD.ZIP"});
  Write("S-UPLD.TMP", {"NEW.ZIP"});
  // In turn: a phase that does not exist, no phase at all, an empty entry, and a well-formed note
  // whose identity line does not match S-UPLD.TMP. The expected log lines below follow the same
  // order.
  for (const Lines& note : {Lines{kEntry, "ROTATING"}, Lines{kEntry}, Lines{"", "FREQTHEM"},
                            Lines{kEntry, "FREQTHEM", "ID 1 2 3 4"}}) {
    Write("SKAVUPL.NOT", note);
    CompleteInterruptedRotation();
    EXPECT_EQ(Read("RECEIVED.NOT"), Lines{"OLD.ZIP"});
    EXPECT_FALSE(test::Exists(Path("IDX/FREQTHEM.NOW")));
    EXPECT_FALSE(test::Exists(Path("IDX/UPLDMSTR.LOG")));
    EXPECT_FALSE(ctx.upload.newListFound);
  }
  platform::Close(ctx.systemLog);
  EXPECT_EQ(test::Lines(test::ReadFile(Path("SKAV.LOG"))),
            (Lines{" Note C:\\IDX\\SKAVUPL.NOT not followed: its phase is unknown",
                   " Note C:\\IDX\\SKAVUPL.NOT not followed: it is incomplete",
                   " Note C:\\IDX\\SKAVUPL.NOT not followed: it names no upload list",
                   " Note C:\\IDX\\SKAVUPL.NOT not followed: C:\\IDX\\S-UPLD.TMP is not the file "
                   "it names"}));
}

}  // namespace
}  // namespace skav
