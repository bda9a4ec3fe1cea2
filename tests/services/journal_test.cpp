// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/journal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/testing.h"
#include "services/run_context.h"
#include "support/run_state.h"

namespace skav {
namespace {

using Lines = std::vector<std::string>;

// Tests the life of a journal file: entries are appended, read back and finally cleared together
// with the file. Each test gets an empty index directory and an open system log from the fixture,
// and the Journal object remembers whether it created its file. An entry is a header with a line
// count, the lines themselves and an end line, which lets a reader notice where a killed run
// stopped. The failure tests check that a foreign, writable or half-written file does no harm to
// what is there.
class JournalTest : public test::RunStateTest {
 protected:
  // The base fixture must be set up first, since the paths, settings and ctx used here come from
  // it. A failed assertion here keeps the test body from running.
  void SetUp() override {
    RunStateTest::SetUp();
    test::MakeDirs(Path("IDX"));
    test::Settings().INDEX_DIR = "C:\\IDX\\";
    ASSERT_EQ(platform::CodeOf(platform::OpenForAppending(ctx.systemLog, "C:\\SKAV.LOG")), platform::kOk);
  }
  // Closes the log before reading it through its host path, so tests call this as their last step.
  std::string SystemLog() {
    platform::Close(ctx.systemLog);
    return test::ReadFile(Path("SKAV.LOG"));
  }
  Journal journal{"C:\\IDX\\X.JNL", {}, false};
};

TEST_F(JournalTest, EachEntryIsOnDiskBeforeTheCallReturnsAndTheJournalGoesOnce) {
  // With a umask of 0 nothing is masked out of the file's mode, so the permission check further
  // down tests the mode that the journal itself asks for.
  mode_t saved = umask(0);
  // The result is an optional failure, so false means success.
  EXPECT_FALSE(AppendJournalEntry(journal, {"C:\\IN\\A.ZIP", "MOVE"}));
  umask(saved);
  // Written through, not held in a buffer: the next step may be a kill.
  EXPECT_EQ(test::ReadFile(Path("IDX/X.JNL")), "ENTRY 2\r\nC:\\IN\\A.ZIP\r\nMOVE\r\nEND\r\n");
  EXPECT_FALSE(AppendJournalEntry(journal, {}));
  // A line reading END is plain data here. The count of 2 makes the reader take both lines before
  // it looks for the end line.
  EXPECT_FALSE(AppendJournalEntry(journal, {"", "END"}));
  EXPECT_EQ(test::ReadFile(Path("IDX/X.JNL")),
            "ENTRY 2\r\nC:\\IN\\A.ZIP\r\nMOVE\r\nEND\r\nENTRY 0\r\nEND\r\n"
            "ENTRY 2\r\n\r\nEND\r\nEND\r\n");
  struct stat st;
  ASSERT_EQ(stat(Path("IDX/X.JNL").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 022, 0u);  // whatever the umask: read only when its owner's alone
  EXPECT_EQ(test::ListDir(Path("IDX")), Lines{"X.JNL"});  // no scratch file left

  JournalRead read = ReadJournal("C:\\IDX\\X.JNL");
  EXPECT_EQ(read.state, Note::State::Read);
  EXPECT_EQ(read.entries, (std::vector<Lines>{{"C:\\IN\\A.ZIP", "MOVE"}, {}, {"", "END"}}));
  EXPECT_FALSE(read.cutShort);

  EXPECT_FALSE(ClearJournal(journal));
  EXPECT_EQ(test::ListDir(Path("IDX")), Lines{});
  EXPECT_FALSE(ClearJournal(journal));  // nothing to clear
  EXPECT_EQ(ReadJournal("C:\\IDX\\X.JNL").state, Note::State::Absent);
  EXPECT_EQ(SystemLog(), "");
}

TEST_F(JournalTest, ANameAlreadyTakenIsNeverWrittenThroughOrOver) {
  test::WriteFile(Path("VICTIM"), "victim\r\n");
  for (bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link to another file" : "a killed run's journal");
    // Frees the name for this pass. On the first pass there is nothing to remove, so the result is
    // ignored.
    std::remove(Path("IDX/X.JNL").c_str());
    if (link) {
      ASSERT_EQ(symlink(Path("VICTIM").c_str(), Path("IDX/X.JNL").c_str()), 0);
    } else {
      test::WriteFile(Path("IDX/X.JNL"), "ENTRY 0\r\nEND\r\n");
    }
    // A new object has not created its file, so its first append must create one and refuse a name
    // that exists, even as a link.
    Journal fresh{"C:\\IDX\\X.JNL", {}, false};
    std::optional<platform::Failure> failed = AppendJournalEntry(fresh, {"line"});
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->code, platform::kFileExists);
    EXPECT_EQ(failed->operation, "creating");
    EXPECT_EQ(test::ReadFile(Path(link ? "VICTIM" : "IDX/X.JNL")),
              link ? "victim\r\n" : "ENTRY 0\r\nEND\r\n");
    EXPECT_EQ(test::ListDir(Path("IDX")), Lines{"X.JNL"});
    EXPECT_FALSE(fresh.created);
    EXPECT_FALSE(ClearJournal(fresh));  // leaves the other file alone
    EXPECT_TRUE(test::Exists(Path("IDX/X.JNL")) || link);
  }
}

// Reading stops at the first entry that does not fit. With ENTRY 1, A, B, END the reader expects
// END after A but finds B, so it drops that entry and also the well-formed ENTRY 0 behind it.
TEST_F(JournalTest, AnEntryWithoutItsEndAndWhatFollowsItAreLeftOut) {
  const struct {
    std::string title;
    Lines lines;
    std::vector<Lines> entries;
    bool cutShort;
  } cases[] = {
      {"empty", {}, {}, false},
      {"whole", {"ENTRY 1", "A", "END", "ENTRY 0", "END"}, {{"A"}, {}}, false},
      {"cut in its lines", {"ENTRY 1", "A", "END", "ENTRY 2", "B"}, {{"A"}}, true},
      {"cut in its end line", {"ENTRY 1", "A", "EN"}, {}, true},
      {"cut in its header", {"ENTRY 1", "A", "END", "ENT"}, {{"A"}}, true},
      {"a count too small", {"ENTRY 1", "A", "B", "END", "ENTRY 0", "END"}, {}, true},
      {"a count that is no number", {"ENTRY -1", "END"}, {}, true},
      {"no count", {"ENTRY ", "END"}, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // Starts as the opposite of the expected value, so the call has to set it in both directions.
    bool cutShort = !c.cutShort;
    EXPECT_EQ(JournalEntries(c.lines, cutShort), c.entries);
    EXPECT_EQ(cutShort, c.cutShort);
  }
}

TEST_F(JournalTest, AJournalOthersCouldHaveWrittenIsNotRead) {
  test::WriteFile(Path("IDX/X.JNL"), "ENTRY 1\r\nC:\\HOLD\\VICTIM.ZIP\r\nEND\r\n");
  // The entry is well formed, so only the mode can get it refused. chmod sets the write bits
  // regardless of the umask.
  ASSERT_EQ(chmod(Path("IDX/X.JNL").c_str(), 0666), 0);
  JournalRead read = ReadJournal("C:\\IDX\\X.JNL");
  EXPECT_EQ(read.state, Note::State::Untrusted);
  EXPECT_TRUE(read.entries.empty());
  EXPECT_EQ(SystemLog(), " Note C:\\IDX\\X.JNL not followed: other users can write it\r\n");
}

TEST_F(JournalTest, AnEntryThatCannotBeWrittenIsAFailureOfTheJournal) {
  ASSERT_FALSE(AppendJournalEntry(journal, {"first"}));
  // Set only after the first append, so the file exists with one whole entry and the fault hits
  // the second write.
  platform::SetFaultRule(platform::FaultRule{platform::Change::Write, "C:\\IDX\\", 1, platform::kDiskFull});
  std::optional<platform::Failure> failed = AppendJournalEntry(journal, {"second"});
  ASSERT_TRUE(failed);
  EXPECT_EQ(platform::FailureLine(*failed),
            "SKAV: Disk full (61) writing C:\\IDX\\X.JNL (host path " + Path("IDX/X.JNL") + ")");
  // The failed append must leave the earlier entry readable and add none of its own.
  EXPECT_EQ(ReadJournal("C:\\IDX\\X.JNL").entries, std::vector<Lines>{{"first"}});
}

}  // namespace
}  // namespace skav
