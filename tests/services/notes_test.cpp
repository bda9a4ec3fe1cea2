#include "services/notes.h"

#include "services/run_context.h"
#include "support/run_state.h"

namespace skav {
namespace {

using Lines = std::vector<std::string>;

class NotesTest : public test::RunStateTest {
 protected:
  void SetUp() override {
    RunStateTest::SetUp();
    for (const char* dir : {"HOLD", "TOSS", "SAFE", "IDX", "ETC"}) test::MakeDirs(Path(dir));
    ctx.settings.HOLD_DIR = "C:\\HOLD\\";
    ctx.settings.TOSS_DIR = "C:\\TOSS\\";
    ctx.settings.SAFE_DIR = "C:\\SAFE\\";
    ctx.settings.INDEX_DIR = "C:\\IDX\\";
    ASSERT_EQ(platform::OpenForAppending(ctx.systemLog, "C:\\SKAV.LOG"), platform::kOk);
  }
  std::string SystemLog() {
    platform::Close(ctx.systemLog);
    return test::ReadFile(Path("SKAV.LOG"));
  }
};

TEST_F(NotesTest, WrittenWholeInOneStepReadBackAndRemoved) {
  test::WriteFile(Path("IDX/X.NOT"), "older note\r\n");
  ASSERT_EQ(WriteNote("C:\\IDX\\X.NOT", {"C:\\HOLD\\A.TIC", "", "FREE FREE"}).code, platform::kOk);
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
  platform::host.fault =
      platform::FaultRule{platform::Change::Write, "C:\\IDX\\", 2, platform::kDiskFull};
  platform::FileFailure failed = WriteNote("C:\\IDX\\X.NOT", {"one", "two"});
  EXPECT_EQ(platform::FailureLine(failed),
            "SKAV: Disk full (61) writing C:\\IDX\\X.NOT (host path " + Path("IDX/X.NOT") + ")");
  EXPECT_EQ(test::ListDir(Path("IDX")), Lines{"X.NOT"});
  EXPECT_EQ(test::ReadFile(Path("IDX/X.NOT")), "older note\r\n");
}

TEST_F(NotesTest, NoteThatCannotBeReadIsReportedAndChangesNothing) {
  test::MakeDirs(Path("IDX/X.NOT"));
  EXPECT_EQ(ReadNote("C:\\IDX\\X.NOT").state, Note::State::Unreadable);
  EXPECT_EQ(platform::ScreenRow(1),
            "Note C:\\IDX\\X.NOT not followed: Path/File access error (75) reading it");
  EXPECT_EQ(platform::ScreenColour(1, 1), platform::kYellow);
  EXPECT_EQ(SystemLog(),
            " Note C:\\IDX\\X.NOT not followed: Path/File access error (75) reading it\r\n");
  EXPECT_TRUE(test::Exists(Path("IDX/X.NOT")));
}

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
    EXPECT_EQ(InDirectories(c.path, NoteDirectories()), c.inside) << c.path;
}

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
