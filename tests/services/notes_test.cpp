// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/testing.h"
#include "services/notes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "services/run_context.h"
#include "support/run_state.h"

namespace skav {
namespace {

using Lines = std::vector<std::string>;

// Checks the notes a run leaves for a later one: small text files that are written, read back,
// judged for trust and deleted. WriteNote returns a failure or nothing, and ReadNote returns a
// state with the lines, which stay empty when the note is refused. SetUp opens the system log
// first, because a refusal is reported there; SystemLog() then closes that log to read it, so a
// test that goes on logging must open it again. The last tests cover the text helpers for file
// identities and for half-written blocks of lines.
class NotesTest : public test::RunStateTest {
 protected:
  void SetUp() override {
    RunStateTest::SetUp();
    for (const char* dir : {"HOLD", "TOSS", "SAFE", "IDX", "ETC"}) test::MakeDirs(Path(dir));
    ASSERT_EQ(platform::CodeOf(platform::OpenForAppending(ctx.systemLog, "C:\\SKAV.LOG")), platform::kOk);
  }
  // ETC is created by SetUp but not named here, which makes it the existing directory outside the
  // permitted ones.
  const RunPlaces places = [] {
    RunPlaces p;
    p.hold = "C:\\HOLD\\";
    p.toss = "C:\\TOSS\\";
    p.safe = "C:\\SAFE\\";
    p.index = "C:\\IDX\\";
    return p;
  }();
  std::string SystemLog() {
    // Closing comes first so that everything logged so far is in the file when it is read.
    platform::Close(ctx.systemLog);
    return test::ReadFile(Path("SKAV.LOG"));
  }
};

TEST_F(NotesTest, WrittenWholeInOneStepReadBackAndRemoved) {
  test::WriteFile(Path("IDX/X.NOT"), "older note\r\n");
  ASSERT_FALSE(WriteNote("C:\\IDX\\X.NOT", {"C:\\HOLD\\A.TIC", "", "FREE FREE"}));
  // An empty line is content: it is written as a bare CR LF and comes back as an empty string in
  // its place.
  EXPECT_EQ(test::ReadFile(Path("IDX/X.NOT")), "C:\\HOLD\\A.TIC\r\n\r\nFREE FREE\r\n");
  EXPECT_EQ(test::ListDir(Path("IDX")), Lines{"X.NOT"});  // no scratch file left
  Note note = ReadNote("C:\\IDX\\X.NOT");
  EXPECT_EQ(note.state, Note::State::Read);
  EXPECT_EQ(note.lines, (Lines{"C:\\HOLD\\A.TIC", "", "FREE FREE"}));
  DeleteNote("C:\\IDX\\X.NOT");
  DeleteNote("C:\\IDX\\X.NOT");  // a missing note is no error
  EXPECT_EQ(ReadNote("C:\\IDX\\X.NOT").state, Note::State::Absent);
  EXPECT_EQ(SystemLog(), "");
}

TEST_F(NotesTest, NoteThatCannotBeWrittenLeavesTheOlderOne) {
  test::WriteFile(Path("IDX/X.NOT"), "older note\r\n");
  // The fault strikes while the new text is being written. The older note must survive whole,
  // nothing else may remain in the directory, and the failure must name the note itself.
  platform::SetFaultRule(
      platform::FaultRule{platform::Change::Write, "C:\\IDX\\", 2, platform::kDiskFull});
  std::optional<platform::Failure> failed = WriteNote("C:\\IDX\\X.NOT", {"one", "two"});
  ASSERT_TRUE(failed);
  EXPECT_EQ(platform::FailureLine(*failed),
            "SKAV: Disk full (61) writing C:\\IDX\\X.NOT (host path " + Path("IDX/X.NOT") + ")");
  EXPECT_EQ(test::ListDir(Path("IDX")), Lines{"X.NOT"});
  EXPECT_EQ(test::ReadFile(Path("IDX/X.NOT")), "older note\r\n");
}

TEST_F(NotesTest, NoteThatCannotBeReadIsReportedAndChangesNothing) {
  // A directory under the note's name makes reading fail even for root, whom permission bits would
  // not stop. The result must be Unreadable, not Absent.
  test::MakeDirs(Path("IDX/X.NOT"));
  EXPECT_EQ(ReadNote("C:\\IDX\\X.NOT").state, Note::State::Unreadable);
  EXPECT_EQ(platform::ScreenRow(1),
            "Note C:\\IDX\\X.NOT not followed: Path/File access error (75) reading it");
  EXPECT_EQ(platform::ScreenColour(1, 1), platform::kYellow);
  EXPECT_EQ(SystemLog(),
            " Note C:\\IDX\\X.NOT not followed: Path/File access error (75) reading it\r\n");
  EXPECT_TRUE(test::Exists(Path("IDX/X.NOT")));
}

// Letter case and the kind of slash do not matter, but the file must lie directly in a listed
// directory. A subdirectory, a path through "..", an empty name and a bare file name are all
// refused.
TEST_F(NotesTest, OnlyPlainNamesInTheConfiguredDirectoriesAreFollowed) {
  const struct {
    std::string path;
    bool inside;
  } cases[] = {
      {"C:\\HOLD\\A.TIC", true},  {"c:/toss/a.zip", true},
      {"C:\\SAFE\\B.ZIP", true},  {"C:\\IDX\\SKAV.IDX", true},
      {"C:\\ETC\\SHADOW", false}, {"C:\\HOLD\\..\\ETC\\SHADOW", false},
      {"C:\\HOLD\\", false},      {"C:\\HOLD\\..", false},
      {"A.TIC", false},           {"C:\\HOLD\\SUB\\A.TIC", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(InDirectories(c.path, NoteDirectories(places)), c.inside) << c.path;
}

TEST_F(NotesTest, NoteAnotherUserCouldHaveWrittenIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a note to another user needs root";
  const std::string prefix = "Note C:\\IDX\\X.NOT not followed: ";
  // A note may be writable by its owner alone, while its directory may be shared with a group. In
  // a directory open to everyone, another user could swap the note, unless the sticky bit reserves
  // renaming and deleting to the owners. The directory's own owner keeps that right, so a sticky
  // directory of user 64000 is still refused.
  const struct {
    std::string title;
    uid_t noteOwner;
    mode_t noteMode;
    uid_t directoryOwner;
    mode_t directoryMode;
    std::string reason;  // empty: followed
  } cases[] = {
      {"the run's own note", 0, 0644, 0, 0755, ""},
      {"another user's note", 64000, 0644, 0, 0755,
       "it belongs to user 64000, not to this run's user 0"},
      {"a note others can write", 0, 0646, 0, 0755, "other users can write it"},
      {"a note the group can write", 0, 0664, 0, 0755, "other users can write it"},
      {"in a directory anyone can write", 0, 0644, 0, 0777, "other users can write C:\\IDX\\"},
      {"in a directory its group shares", 0, 0644, 0, 02775, ""},
      {"in a sticky directory of the run's user", 0, 0644, 0, 01777, ""},
      {"in a sticky directory of another user", 0, 0644, 64000, 01777,
       "other users can write C:\\IDX\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    test::WriteFile(Path("IDX/X.NOT"), "C:\\HOLD\\A.TIC\r\n");
    ASSERT_EQ(chown(Path("IDX/X.NOT").c_str(), c.noteOwner, 0), 0);
    ASSERT_EQ(chmod(Path("IDX/X.NOT").c_str(), c.noteMode), 0);
    ASSERT_EQ(chown(Path("IDX").c_str(), c.directoryOwner, 0), 0);
    ASSERT_EQ(chmod(Path("IDX").c_str(), c.directoryMode), 0);
    Note note = ReadNote("C:\\IDX\\X.NOT");
    EXPECT_EQ(note.state, c.reason.empty() ? Note::State::Read : Note::State::Untrusted);
    EXPECT_EQ(note.lines, c.reason.empty() ? Lines{"C:\\HOLD\\A.TIC"} : Lines{});
    EXPECT_EQ(SystemLog(), c.reason.empty() ? "" : " " + prefix + c.reason + "\r\n");
    // SystemLog() has closed the log. Deleting and reopening it lets the next case compare the
    // whole log with its own single line.
    std::remove(Path("SKAV.LOG").c_str());
    ASSERT_EQ(platform::CodeOf(platform::OpenForAppending(ctx.systemLog, "C:\\SKAV.LOG")), platform::kOk);
    // Owner and mode are put back so that no case leaves its directory settings to what follows,
    // the last case included.
    ASSERT_EQ(chmod(Path("IDX").c_str(), 0755), 0);
    ASSERT_EQ(chown(Path("IDX").c_str(), 0, 0), 0);
    std::remove(Path("IDX/X.NOT").c_str());
  }
}

TEST_F(NotesTest, NoteInADirectoryReachedThroughALinkIsTheDirectorysToTrust) {
  // The sysop's INDEX_DIR is a link to the real directory: the directory's modes count.
  test::MakeDirs(Path("REAL"));
  // On Linux a link itself shows mode 0777, so judging the link instead of its target would refuse
  // this note.
  ASSERT_EQ(symlink(Path("REAL").c_str(), Path("LINKED").c_str()), 0);
  test::WriteFile(Path("REAL/X.NOT"), "line\r\n");
  Note note = ReadNote("C:\\LINKED\\X.NOT");
  EXPECT_EQ(note.state, Note::State::Read);
  EXPECT_EQ(SystemLog(), "");
}

TEST_F(NotesTest, NoteIsWritableByItsOwnerAloneWhateverTheUmask) {
  // With a umask of 0 nothing masks the mode a file is created with, so the missing write bits
  // must come from the note writers themselves. The umask acts only when a file is created, hence
  // the removal of both notes beforehand.
  mode_t saved = umask(0);
  for (const char* path : {"IDX/X.NOT", "IDX/Y.NOT"}) std::remove(Path(path).c_str());
  ASSERT_FALSE(WriteNote("C:\\IDX\\X.NOT", {"one"}));
  ASSERT_FALSE(WriteNextNote("C:\\IDX\\Y.NOT", {"two"}));
  ASSERT_FALSE(PutLinesInPlace("C:\\IDX\\Z.TXT", {"three"}));
  umask(saved);
  struct stat st;
  for (const char* path : {"IDX/X.NOT", "IDX/Y.NOT"}) {
    ASSERT_EQ(stat(Path(path).c_str(), &st), 0);
    // 022 are the write bits of group and others, the ones that make ReadNote refuse a note.
    EXPECT_EQ(st.st_mode & 022, 0u) << path;
  }
  EXPECT_EQ(ReadNote("C:\\IDX\\X.NOT").state, Note::State::Read);
  ASSERT_EQ(stat(Path("IDX/Z.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 022, 022u);  // other files keep what the umask gives them
}

TEST_F(NotesTest, IdentityLineReadBack) {
  FileIdentity identity{true, 2049, 1234567, 42, 760629900};
  EXPECT_EQ(IdentityLine(identity), "ID 2049 1234567 42 760629900");
  FileIdentity read = ReadIdentityLine("ID 2049 1234567 42 760629900");
  EXPECT_TRUE(read.known);
  // Writing the identity out again compares all four numbers at once.
  EXPECT_EQ(IdentityLine(read), "ID 2049 1234567 42 760629900");
  // Only the last number may be negative. This line also begins like "ID -", the form for an
  // unknown identity.
  EXPECT_EQ(ReadIdentityLine("ID -123 1 1 1").known, false);
  // Exactly four numbers with single blanks between them are accepted. Anything else gives an
  // unknown identity and no error.
  for (const char* line : {"ID -", "ID 1 2 3", "ID 1 2 3 4 5", "ID 1 2 3 x", "ID  1 2 3 4",
                           "File: A.ZIP", ""})
    EXPECT_FALSE(ReadIdentityLine(line).known) << line;
  EXPECT_EQ(ReadIdentityLine("ID 1 2 3 -5").modified, -5);  // a time before 1970
  EXPECT_EQ(IdentityLine(FileIdentity{}), "ID -");
}

// The result is how many of the first wanted lines are also the last lines of the file, so an
// interrupted append can go on from there. A file ending in "File: A.ZIP", "Desc: A" gives 2, and
// only "....." is left to add. A complete block followed by another line counts 0, as does an
// ending that lacks the block's first line.
TEST_F(NotesTest, LinesAlreadyAtTheEnd) {
  const Lines wanted = {"File: A.ZIP", "Desc: A", "....."};
  const struct {
    Lines file;
    size_t there;
  } cases[] = {
      {{}, 0},
      {{"-----"}, 0},
      {{"-----", "File: A.ZIP"}, 1},
      {{"-----", "File: A.ZIP", "Desc: A"}, 2},
      {{"-----", "File: A.ZIP", "Desc: A", "....."}, 3},
      {{"File: A.ZIP", "Desc: A", ".....", "File: B.ZIP"}, 0},
      {{"Desc: A", "....."}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(LinesAlreadyAtEnd(c.file, wanted), c.there);
}

}  // namespace
}  // namespace skav
