#include <cerrno>

#include "platform/platform.h"
#include "support/support.h"

namespace skav::platform {
namespace {

using test::ReadFile;
using test::WriteFile;

class FileTest : public test::PlatformTest {};

std::vector<std::string> ReadAll(const std::string& dosPath) {
  TextFile f;
  std::vector<std::string> lines;
  if (OpenForReading(f, dosPath) != kOk) return {"<not opened>"};
  std::string line;
  while (ReadLine(f, line)) lines.push_back(line);
  return lines;
}

TEST_F(FileTest, LineEnds) {
  const struct {
    const char* content;
    std::vector<std::string> lines;
  } cases[] = {
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\nB\n", {"A", "B"}},
      {"A\r\nB", {"A", "B"}},         // a last line without line end counts
      {"A\r\n\r\nB\r\n", {"A", "", "B"}},
      {"A\rB\r\n", {"A\rB"}},         // a CR alone ends no line
      {"A\r\nB\x1A" "C\r\n", {"A", "B"}},  // Ctrl-Z ends the file
      {"A\r\n\x1A", {"A"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    WriteFile(Path("T.TXT"), c.content);
    EXPECT_EQ(ReadAll("T.TXT"), c.lines) << c.content;
  }
}

TEST_F(FileTest, LongLineAcrossBuffers) {
  std::string big(200000, 'x');
  WriteFile(Path("BIG.TXT"), "a\r\n" + big + "\r\nb");
  EXPECT_EQ(ReadAll("BIG.TXT"), (std::vector<std::string>{"a", big, "b"}));
}

TEST_F(FileTest, WritingEndsEveryLineWithCrLf) {
  TextFile f;
  ASSERT_EQ(OpenForWriting(f, "OUT.TXT"), kOk);
  WriteLine(f, "one");
  WriteLine(f, "");
  ASSERT_EQ(Close(f), kOk);
  EXPECT_EQ(ReadFile(Path("OUT.TXT")), "one\r\n\r\n");
  ASSERT_EQ(OpenForAppending(f, "OUT.TXT"), kOk);
  WriteLine(f, "two");
  Close(f);
  EXPECT_EQ(ReadFile(Path("OUT.TXT")), "one\r\n\r\ntwo\r\n");
  ASSERT_EQ(OpenForWriting(f, "OUT.TXT"), kOk);  // anew
  Close(f);
  EXPECT_EQ(ReadFile(Path("OUT.TXT")), "");
}

TEST_F(FileTest, ErrorCodes) {
  WriteFile(Path("RO.TXT"), "x");
  test::MakeReadOnly(Path("RO.TXT"));
  test::MakeDirs(Path("DIR"));
  WriteFile(Path("PLAIN"), "x");
  TextFile f;
  EXPECT_EQ(OpenForReading(f, "MISSING.TXT"), kFileNotFound);
  EXPECT_EQ(OpenForReading(f, "C:\\NODIR\\MISSING.TXT"), kPathNotFound);
  EXPECT_EQ(OpenForReading(f, ""), kBadFileName);
  EXPECT_EQ(OpenForAppending(f, ""), kBadFileName);
  EXPECT_EQ(OpenForAppending(f, "RO.TXT"), kAccessError);
  EXPECT_EQ(OpenForWriting(f, "DIR"), kAccessError);
  EXPECT_EQ(OpenForReading(f, "DIR"), kAccessError);
  EXPECT_EQ(OpenForReading(f, "PLAIN\\X"), kPathNotFound);  // a path through a file
  EXPECT_EQ(OpenForWriting(f, std::string(300, 'N')), kBadName);
  EXPECT_EQ(DeleteFile("RO.TXT"), kAccessError);
  EXPECT_EQ(DeleteFile("MISSING.TXT"), kFileNotFound);
  EXPECT_EQ(DeleteFile("C:\\NODIR\\X"), kPathNotFound);
  EXPECT_EQ(RenameFile("MISSING.TXT", "NEW.TXT"), kFileNotFound);
}

TEST_F(FileTest, CreateNewFileOnlyWhenAbsent) {
  long before = host.changes;
  EXPECT_EQ(CreateNewFile("C:\\NEW.BSY"), kOk);
  EXPECT_EQ(ReadFile(Path("NEW.BSY")), "");
  EXPECT_EQ(host.changes, before + 1);  // counted as a change
  WriteFile(Path("NEW.BSY"), "kept");
  EXPECT_EQ(CreateNewFile("new.bsy"), kFileExists);  // found without regard to case
  EXPECT_EQ(ReadFile(Path("NEW.BSY")), "kept");      // and left alone
  test::MakeDirs(Path("SUB"));
  EXPECT_EQ(CreateNewFile("SUB"), kFileExists);
  EXPECT_EQ(CreateNewFile(""), kBadFileName);
  EXPECT_EQ(CreateNewFile("C:\\NODIR\\X.BSY"), kPathNotFound);
  EXPECT_EQ(host.changes, before + 1);
  host.fault = FaultRule{Change::Create, "OTHER.BSY", 1, kDiskFull};
  EXPECT_EQ(CreateNewFile("OTHER.BSY"), kDiskFull);
  EXPECT_FALSE(test::Exists(Path("OTHER.BSY")));
}

TEST(ErrorMapping, EveryRow) {
  const struct {
    int err;
    bool exists, readOnlyOrDir, parent;
    FileErrorCode code;
  } cases[] = {
      {ENOENT, false, false, true, kFileNotFound}, {ENOENT, false, false, false, kPathNotFound},
      {ENOTDIR, false, false, true, kPathNotFound}, {ENOSPC, true, false, true, kDiskFull},
      {EDQUOT, true, false, true, kDiskFull},       {EIO, true, false, true, kDeviceIoError},
      {ENXIO, false, false, true, kDeviceUnavailable},
      {ENODEV, false, false, true, kDeviceUnavailable},
      {ENAMETOOLONG, false, false, true, kBadName}, {EINVAL, false, false, true, kBadName},
      {EACCES, false, false, true, kPermissionDenied}, {EROFS, true, false, true, kPermissionDenied},
      {EACCES, true, true, true, kAccessError},     {EPERM, true, true, true, kAccessError},
      {EEXIST, true, false, true, kFileExists},     {EBUSY, true, false, true, kAccessError},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CodeFromErrno(c.err, c.exists, c.readOnlyOrDir, c.parent), c.code) << c.err;
}

TEST_F(FileTest, FailureLineNamesErrorCodeOperationAndPath) {
  FileFailure f{kPathNotFound, "opening", "C:\\BBS\\IDX\\RECEIVED.NOT"};
  EXPECT_EQ(FailureLine(f), "SKAV: Path not found (76) opening C:\\BBS\\IDX\\RECEIVED.NOT");
}

TEST_F(FileTest, InjectedFailureRefusesOneChange) {
  WriteFile(Path("A.TXT"), "a");
  host.fault = FaultRule{Change::Rename, "B.TXT", 1, kDiskFull};
  EXPECT_EQ(RenameFile("A.TXT", "B.TXT"), kDiskFull);
  EXPECT_TRUE(test::Exists(Path("A.TXT")));
  EXPECT_EQ(RenameFile("A.TXT", "B.TXT"), kOk);
}

TEST_F(FileTest, CrashRightAfterTheNthChange) {
  EXPECT_EXIT(
      {
        InitWith({"SKAV_CRASH_AT=3"});
        TextFile f;
        OpenForWriting(f, "LOG.TXT");  // change 1
        WriteLine(f, "first");         // change 2
        WriteLine(f, "second");        // change 3: dies here, the line on disk
        WriteLine(f, "third");
        std::exit(0);
      },
      ::testing::ExitedWithCode(137), "");
  EXPECT_EQ(ReadFile(Path("LOG.TXT")), "first\r\nsecond\r\n");
}

}  // namespace
}  // namespace skav::platform
