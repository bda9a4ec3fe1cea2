// SPDX-License-Identifier: GPL-2.0-or-later
// The note of a file's record on its way: the next run writes the record that a killed run left
// out, once, and never follows a note that names the wrong files.
#include <cstdio>

#include "dup_fixture.h"
#include "support/bbs.h"

namespace skav {
namespace {

using Lines = std::vector<std::string>;

// Sets up the files and the note that a killed run would leave, calls CompleteNotedRecord, then
// compares the index, the log and the remaining files with what is expected. A full note has six
// lines: index, record, source, destination, route and the file's identity. It stands alone in
// SKAVDUP.NOT or between ENTRY and END in SKAVDUP.JNL, and the arrival cases run with both forms.
// The other test feeds faulty notes, which must be reported and removed without an index being
// written.
class RecordNoteTest : public test::DupTest {
 protected:
  // The listed size and time fit the file the tests create: "new file" is 8 bytes long, and the
  // first test sets its time to 02-11-1994 08:00.
  const std::string record =
      test::RecordOn(test::ListingLine("NEW.ZIP", "8", "02-11-94", "08:00"), "02-12-94");
  // The note of an older version, or the pass's journal: before the entry, that of a file whose
  // move failed (still at its source, it is looked at again), and after it one cut short.
  void Note(const std::string& index, const std::string& destination, const std::string& route,
            const std::string& identity, bool journal) {
    Lines entry{index, record, "C:\\IN\\NEW.ZIP", destination, route, identity};
    if (!journal) return WriteLines("IDX/SKAVDUP.NOT", entry);
    test::WriteFile(Path("IN/STAYED.ZIP"), "stayed");
    // The number after ENTRY is the count of lines up to END. This entry carries the same record
    // as the real one, so wrongly taking STAYED.ZIP as arrived would add an index line that the
    // cases without a write do not expect.
    Lines lines{"ENTRY 6", index, record, "C:\\IN\\STAYED.ZIP", "C:\\HOLD\\STAYED.ZIP", "MOVE",
                test::IdentityLineOf(Path("IN/STAYED.ZIP")), "END", "ENTRY 6"};
    lines.insert(lines.end(), entry.begin(), entry.end());
    // The last entry announces six lines but stops after two, as if the run was killed while
    // writing it. It must neither be followed nor spoil the complete entry before it.
    lines.insert(lines.end(), {"END", "ENTRY 6", index, record});
    WriteLines("IDX/SKAVDUP.JNL", lines);
  }
};

TEST_F(RecordNoteTest, RecordOfTheNotedFileThatArrivedIsWrittenOnce) {
  enum class After { Nothing, Moved, MovedOnToToss, Copied, CopiedSourceGone, MovedAside,
                     StrangerAtDestination, StrangerOfSameSizeAndTime };
  const struct {
    std::string title;
    std::string route;
    After after;
    Lines index;  // SKAV.IDX before
    // Whether this call has to add the record; also false when the index holds it already, which
    // keeps it from being written twice.
    bool written;
  } cases[] = {
      {"moved, killed before its record", "MOVE", After::Moved, {"OTHER RECORD"}, true},
      {"moved and moved on since by MOV", "MOVE", After::MovedOnToToss, {}, true},
      {"copied, killed before the source went", "COPY", After::Copied, {}, true},
      {"copied, the source deleted", "COPY", After::CopiedSourceGone, {}, true},
      {"kept copy", "KEEP", After::Copied, {}, true},
      {"killed before the move", "MOVE", After::Nothing, {"OTHER RECORD"}, false},
      {"killed before the kept copy arrived", "KEEP", After::Nothing, {}, false},
      {"record already written", "MOVE", After::Moved, {"OTHER RECORD", record}, false},
      {"killed before the move, the file then moved aside", "MOVE", After::MovedAside, {}, false},
      {"another file put at the destination", "MOVE", After::StrangerAtDestination, {}, false},
      {"another file of the same size and time there", "COPY", After::StrangerOfSameSizeAndTime,
       {}, false},
  };
  test::MakeDirs(Path("TOSS"));
  test::MakeDirs(Path("ASIDE"));
  // A file found in TOSS counts as arrived although the note names HOLD. ASIDE is given to no
  // setting here, so a file moved there counts as gone elsewhere.
  test::Settings().TOSS_DIR = "C:\\TOSS\\";
  for (bool journal : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.title + (journal ? " (journal)" : " (older note)"));
      for (const char* path : {"IN/NEW.ZIP", "HOLD/NEW.ZIP", "TOSS/NEW.ZIP", "ASIDE/NEW.ZIP",
                               "IDX/SKAV.IDX"})
        std::remove(Path(path).c_str());
      // The cases share one log. Closing, removing and reopening it here lets LogLines below
      // return this case's lines alone.
      platform::Close(ctx.systemLog);
      std::remove(Path("SKAV.LOG").c_str());
      platform::OpenForAppending(ctx.systemLog, "C:\\SKAV.LOG");
      test::WriteFile(Path("IN/NEW.ZIP"), "new file");
      test::SetTime(Path("IN/NEW.ZIP"), "02-11-1994 08:00");
      if (!c.index.empty()) WriteLines("IDX/SKAV.IDX", c.index);
      // The identity has to be taken now, while the file is still at its source; the switch below
      // may move or delete it.
      Note("C:\\IDX\\SKAV.IDX", "C:\\HOLD\\NEW.ZIP", c.route,
           test::IdentityLineOf(Path("IN/NEW.ZIP")), journal);
      switch (c.after) {
        case After::Nothing:
          break;
        case After::Moved:
          ASSERT_EQ(std::rename(Path("IN/NEW.ZIP").c_str(), Path("HOLD/NEW.ZIP").c_str()), 0);
          break;
        case After::MovedOnToToss:
          ASSERT_EQ(std::rename(Path("IN/NEW.ZIP").c_str(), Path("TOSS/NEW.ZIP").c_str()), 0);
          break;
        case After::Copied:
        case After::CopiedSourceGone:
          // A copy is a new file with the same bytes and time, and it must be accepted even when
          // the source is gone and can no longer be compared with it.
          test::WriteFile(Path("HOLD/NEW.ZIP"), "new file");
          test::SetTime(Path("HOLD/NEW.ZIP"), "02-11-1994 08:00");
          if (c.after == After::CopiedSourceGone) std::remove(Path("IN/NEW.ZIP").c_str());
          break;
        case After::MovedAside:
          ASSERT_EQ(std::rename(Path("IN/NEW.ZIP").c_str(), Path("ASIDE/NEW.ZIP").c_str()), 0);
          break;
        case After::StrangerAtDestination:
          test::WriteFile(Path("HOLD/NEW.ZIP"), "stranger");
          break;
        // "stranger" is 8 bytes long like "new file" and gets the same time, so only the contents
        // differ from the Copied case. Size and time alone must not be enough to accept it.
        case After::StrangerOfSameSizeAndTime:
          test::WriteFile(Path("HOLD/NEW.ZIP"), "stranger");
          test::SetTime(Path("HOLD/NEW.ZIP"), "02-11-1994 08:00");
          break;
      }
      CompleteNotedRecord();
      Lines expected = c.index;
      if (c.written) expected.push_back(record);
      // Cases that start without an index and write nothing leave no file at all, which counts as
      // no lines.
      EXPECT_EQ(test::Exists(Path("IDX/SKAV.IDX")) ? FileLines("IDX/SKAV.IDX") : Lines{}, expected);
      EXPECT_FALSE(test::Exists(Path("IDX/SKAVDUP.NOT")));
      EXPECT_FALSE(test::Exists(Path("IDX/SKAVDUP.JNL")));
      EXPECT_EQ(test::Exists(Path("IN/STAYED.ZIP")), journal);  // looked at again, by the pass
      // Note creates this file for the journal only; left behind, it would fail the check above in
      // the first round with the older note.
      std::remove(Path("IN/STAYED.ZIP").c_str());
      Lines log = LogLines();
      bool stranger = c.after == After::StrangerAtDestination ||
                      c.after == After::StrangerOfSameSizeAndTime;
      const std::string note = std::string(" Note C:\\IDX\\") +
                               (journal ? "SKAVDUP.JNL" : "SKAVDUP.NOT") + " not followed: ";
      Lines logged = c.written ? Lines{" Record of NEW.ZIP from an interrupted run written to "
                                       "C:\\IDX\\SKAV.IDX"}
                               : Lines{};
      // Without a write the log normally stays empty, as when the file never left its source. Only
      // a stranger at the destination, or a file that is neither at its source nor where it should
      // have arrived, is reported.
      if (stranger) logged = {note + "C:\\HOLD\\NEW.ZIP is not the file it names"};
      if (c.after == After::MovedAside)
        logged = {note + "C:\\IN\\NEW.ZIP went elsewhere than C:\\HOLD\\NEW.ZIP"};
      EXPECT_EQ(log, logged);
      if (stranger) {
        EXPECT_EQ(test::ReadFile(Path("HOLD/NEW.ZIP")), "stranger");
      }
    }
  }
}

TEST_F(RecordNoteTest, NotesThatAreNotFollowed) {
  const std::string note = " Note C:\\IDX\\SKAVDUP.NOT not followed: ";
  test::WriteFile(Path("IN/NEW.ZIP"), "new file");
  const std::string id = test::IdentityLineOf(Path("IN/NEW.ZIP"));
  // Each row spoils an otherwise complete note in one place, and the report must name that fault.
  // Five lines are taken for an older note without identity, two for a note cut short. The row
  // with c:/hold shows that directories are compared without regard to case or slash direction, so
  // it equals C:\HOLD.
  const struct {
    std::string title;
    Lines lines;
    std::string report;
  } cases[] = {
      {"an index outside INDEX_DIR",
       {"C:\\ETC\\PASSWD", record, "C:\\IN\\NEW.ZIP", "C:\\HOLD\\NEW.ZIP", "MOVE", id},
       note + "C:\\ETC\\PASSWD is neither the index nor in INDEX_DIR"},
      {"a destination outside the directories",
       {"C:\\IDX\\SKAV.IDX", record, "C:\\IN\\NEW.ZIP", "C:\\ETC\\NEW.ZIP", "MOVE", id},
       note +
           "C:\\ETC\\NEW.ZIP is outside SATELITE_IN, HOLD_DIR, TOSS_DIR, SAFE_DIR and INDEX_DIR"},
      {"no record",
       {"C:\\IDX\\SKAV.IDX", "NEW.ZIP", "C:\\IN\\NEW.ZIP", "C:\\HOLD\\NEW.ZIP", "MOVE", id},
       note + "its record is no index record"},
      {"an unknown route",
       {"C:\\IDX\\SKAV.IDX", record, "C:\\IN\\NEW.ZIP", "C:\\HOLD\\NEW.ZIP", "JUMP", id},
       note + "its route is unknown"},
      {"an older version's note, without the file's identity",
       {"C:\\IDX\\SKAV.IDX", record, "C:\\IN\\NEW.ZIP", "C:\\HOLD\\NEW.ZIP", "MOVE"},
       note + "it names no file identity (an older version's note)"},
      {"an identity that cannot be read",
       {"C:\\IDX\\SKAV.IDX", record, "C:\\IN\\NEW.ZIP", "C:\\HOLD\\NEW.ZIP", "MOVE", "ID 1 2"},
       note + "its file identity is unreadable"},
      {"source and destination one directory",
       {"C:\\IDX\\SKAV.IDX", record, "C:\\HOLD\\NEW.ZIP", "c:/hold/NEW.ZIP", "MOVE", id},
       note + "its source and destination are one directory"},
      {"cut short", {"C:\\IDX\\SKAV.IDX", record}, note + "it is incomplete"},
  };
  test::MakeDirs(Path("ETC"));
  test::WriteFile(Path("ETC/PASSWD"), "root\r\n");
  // With a file of the same bytes at the usual destination, a missing file cannot be the reason
  // that a note is refused.
  test::WriteFile(Path("HOLD/NEW.ZIP"), "new file");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    WriteLines("IDX/SKAVDUP.NOT", c.lines);
    CompleteNotedRecord();
    // The log is not emptied between these cases, so only its last line belongs to the current
    // one.
    EXPECT_EQ(LogLines().back(), c.report);
    // The first row names this file as its index, so following that note would append the record
    // here.
    EXPECT_EQ(test::ReadFile(Path("ETC/PASSWD")), "root\r\n");
    EXPECT_FALSE(test::Exists(Path("IDX/SKAV.IDX")));
    // Said once: no later note of this version takes its place.
    EXPECT_FALSE(test::Exists(Path("IDX/SKAVDUP.NOT")));
  }
}

}  // namespace
}  // namespace skav
