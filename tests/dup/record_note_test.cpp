// The note of a file's record on its way: the next run writes the record that a killed run left
// out, once, and never follows a note that names the wrong files.
#include "dup_fixture.h"
#include "support/bbs.h"

namespace skav {
namespace {

using Lines = std::vector<std::string>;

// Each test leaves a note in the index directory, calls CompleteNotedRecord and compares the
// index, the log and the note itself with what that state should give.
class RecordNoteTest : public test::DupTest {
 protected:
  const std::string record =
      test::RecordOn(test::ListingLine("NEW.ZIP", "8", "02-11-94", "08:00"), "02-12-94");
  // The note is five lines in a fixed order: index, record, source, destination, route. The record
  // and the source stay the same here, so a case varies only the other three.
  void Note(const std::string& index, const std::string& destination, const std::string& route) {
    WriteLines("IDX/SKAVDUP.NOT", {index, record, "C:\\IN\\NEW.ZIP", destination, route});
  }
};

// The files decide whether the noted step took place. With MOVE, a source that is gone is enough,
// even if the destination is gone too; a source still there with no destination means nothing
// arrived, so no record is due.
TEST_F(RecordNoteTest, RecordOfAFileThatArrivedIsWrittenOnce) {
  const struct {
    std::string title;
    std::string route;
    bool atSource;
    bool atDestination;
    // An empty list means that no index file is created, so those cases also cover a missing
    // index.
    Lines index;  // SKAV.IDX before
    bool written;
  } cases[] = {
      {"moved, killed before its record", "MOVE", false, true, {"OTHER RECORD"}, true},
      {"moved and moved on since by MOV", "MOVE", false, false, {}, true},
      {"copied, killed before the source went", "COPY", true, true, {}, true},
      {"kept copy", "KEEP", true, true, {}, true},
      {"killed before the move", "MOVE", true, false, {"OTHER RECORD"}, false},
      {"killed before the kept copy arrived", "KEEP", true, false, {}, false},
      {"record already written", "MOVE", false, true, {"OTHER RECORD", record}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // The cases share one directory tree, so files left by the case before would change what the
    // note is judged by. The log is not removed, and the count after the loop relies on that.
    for (const char* path : {"IN/NEW.ZIP", "HOLD/NEW.ZIP", "IDX/SKAV.IDX"})
      std::remove(Path(path).c_str());
    if (c.atSource) test::WriteFile(Path("IN/NEW.ZIP"), "new file");
    if (c.atDestination) test::WriteFile(Path("HOLD/NEW.ZIP"), "new file");
    if (!c.index.empty()) WriteLines("IDX/SKAV.IDX", c.index);
    Note("C:\\IDX\\SKAV.IDX", "C:\\HOLD\\NEW.ZIP", c.route);
    CompleteNotedRecord();
    Lines expected = c.index;
    if (c.written) expected.push_back(record);
    // A missing index reads as an empty list, which is what a case with no index and no record to
    // write expects.
    EXPECT_EQ(test::Exists(Path("IDX/SKAV.IDX")) ? FileLines("IDX/SKAV.IDX") : Lines{}, expected);
    EXPECT_FALSE(test::Exists(Path("IDX/SKAVDUP.NOT")));
  }
  // Four of the seven cases have written set, and the log has gathered the lines of all seven.
  EXPECT_EQ(
      test::CountOf(LogLines(),
                    " Record of NEW.ZIP from an interrupted run written to C:\\IDX\\SKAV.IDX"),
      4);
}

TEST_F(RecordNoteTest, NotesThatAreNotFollowed) {
  const std::string note = " Note C:\\IDX\\SKAVDUP.NOT not followed: ";
  const struct {
    std::string title;
    Lines lines;
    std::string report;
  } cases[] = {
      {"an index outside INDEX_DIR",
       {"C:\\ETC\\PASSWD", record, "C:\\IN\\NEW.ZIP", "C:\\HOLD\\NEW.ZIP", "MOVE"},
       note + "C:\\ETC\\PASSWD is neither the index nor in INDEX_DIR"},
      {"a destination outside the directories",
       {"C:\\IDX\\SKAV.IDX", record, "C:\\IN\\NEW.ZIP", "C:\\ETC\\NEW.ZIP", "MOVE"},
       note +
           "C:\\ETC\\NEW.ZIP is outside SATELITE_IN, HOLD_DIR, TOSS_DIR, SAFE_DIR and INDEX_DIR"},
      {"no record",
       {"C:\\IDX\\SKAV.IDX", "NEW.ZIP", "C:\\IN\\NEW.ZIP", "C:\\HOLD\\NEW.ZIP", "MOVE"},
       note + "its record is no index record"},
      {"an unknown route",
       {"C:\\IDX\\SKAV.IDX", record, "C:\\IN\\NEW.ZIP", "C:\\HOLD\\NEW.ZIP", "JUMP"},
       note + "its route is unknown"},
      {"cut short", {"C:\\IDX\\SKAV.IDX", record}, note + "it is incomplete"},
  };
  test::MakeDirs(Path("ETC"));
  test::WriteFile(Path("ETC/PASSWD"), "root\r\n");
  // With the file in HOLD and none in IN, a valid MOVE note would get its record written, so only
  // the note's own content can keep the index from appearing below.
  test::WriteFile(Path("HOLD/NEW.ZIP"), "new file");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // A refused note stays on disk, so each case overwrites the one before it.
    WriteLines("IDX/SKAVDUP.NOT", c.lines);
    CompleteNotedRecord();
    EXPECT_EQ(LogLines().back(), c.report);
    // The first case names this file as its index; a record appended to it would show here.
    EXPECT_EQ(test::ReadFile(Path("ETC/PASSWD")), "root\r\n");
    EXPECT_FALSE(test::Exists(Path("IDX/SKAV.IDX")));
    EXPECT_TRUE(test::Exists(Path("IDX/SKAVDUP.NOT")));  // left as it is; the pass replaces it
  }
}

}  // namespace
}  // namespace skav
