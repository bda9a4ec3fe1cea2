// SPDX-License-Identifier: GPL-2.0-or-later
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <regex>

#include "platform/files_internal.h"
#include "platform/isolation.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "support/support.h"

namespace skav::platform {
namespace {

using test::ReadFile;
using test::WriteFile;

// Runs the DOS file calls against a scratch directory that stands for drive C: and checks both the
// code they return and what is then on the host. Files are mostly prepared and inspected with the
// test helpers, which go by host path, while the calls tested take DOS paths, so a wrong mapping
// between the two shows up. Two plain tests check the tables from errno to DOS code without
// touching a file. Fault rules and a crash setting stand in for failures that are hard to cause on
// a real disk.
class FileTest : public test::PlatformTest {
 protected:
  // The kind of the host file at `relative`, never following a link.
  FileKind HostKind(const std::string& relative) {
    struct stat st;
    // Any failure of lstat counts as Missing, not only a name that is absent.
    if (lstat(Path(relative).c_str(), &st) != 0) return FileKind::Missing;
    return KindOf(st.st_mode);
  }
};

// True for a scratch name of this run: ".skav-<pid>-<16 lowercase hex digits>.tmp".
bool IsOwnScratchName(const std::string& name) {
  // The whole name must match, and the captured number must be this process's id. A counter form
  // such as ".skav-<pid>-12.tmp" fails, as it lacks the 16 digits.
  static const std::regex pattern("\\.skav-([0-9]+)-[0-9a-f]{16}\\.tmp");
  std::smatch match;
  return std::regex_match(name, match, pattern) && match[1] == std::to_string(getpid());
}

std::vector<std::string> ReadAll(const std::string& dosPath) {
  TextFile f;
  std::vector<std::string> lines;
  // A marker line keeps a failed open apart from an empty file, which gives no lines.
  if (OpenForReading(f, dosPath)) return {"<not opened>"};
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
  // In the Ctrl-Z row the literal is split after \x1A, because a hex escape takes in as many hex
  // digits as follow and would swallow the C.
  for (const auto& c : cases) {
    WriteFile(Path("T.TXT"), c.content);
    EXPECT_EQ(ReadAll("T.TXT"), c.lines) << c.content;
  }
}

TEST_F(FileTest, LongLineAcrossBuffers) {
  std::string big(200000, 'x');
  // The short lines on both sides show whether reading resumes at the right byte after the long
  // one; the last has no line end.
  WriteFile(Path("BIG.TXT"), "a\r\n" + big + "\r\nb");
  EXPECT_EQ(ReadAll("BIG.TXT"), (std::vector<std::string>{"a", big, "b"}));
}

TEST_F(FileTest, WritingEndsEveryLineWithCrLf) {
  TextFile f;
  ASSERT_EQ(CodeOf(OpenForWriting(f, "OUT.TXT")), kOk);
  WriteLine(f, "one");
  WriteLine(f, "");
  ASSERT_EQ(CodeOf(Close(f)), kOk);
  EXPECT_EQ(ReadFile(Path("OUT.TXT")), "one\r\n\r\n");
  // Appending must keep the 7 bytes already there: 5 for "one" with its CR LF and 2 for the empty
  // line.
  ASSERT_EQ(CodeOf(OpenForAppending(f, "OUT.TXT")), kOk);
  WriteLine(f, "two");
  Close(f);
  EXPECT_EQ(ReadFile(Path("OUT.TXT")), "one\r\n\r\ntwo\r\n");
  ASSERT_EQ(CodeOf(OpenForWriting(f, "OUT.TXT")), kOk);  // anew
  // Nothing is written before this close, so the empty file found next is the work of the open
  // itself.
  Close(f);
  EXPECT_EQ(ReadFile(Path("OUT.TXT")), "");
}

TEST_F(FileTest, ErrorCodes) {
  WriteFile(Path("RO.TXT"), "x");
  test::MakeReadOnly(Path("RO.TXT"));
  test::MakeDirs(Path("DIR"));
  WriteFile(Path("PLAIN"), "x");
  TextFile f;
  EXPECT_EQ(CodeOf(OpenForReading(f, "MISSING.TXT")), kFileNotFound);
  // The same file name as above, but here its directory is missing too, which turns code 53 into
  // 76.
  EXPECT_EQ(CodeOf(OpenForReading(f, "C:\\NODIR\\MISSING.TXT")), kPathNotFound);
  EXPECT_EQ(CodeOf(OpenForReading(f, "")), kBadFileName);
  EXPECT_EQ(CodeOf(OpenForAppending(f, "")), kBadFileName);
  EXPECT_EQ(CodeOf(OpenForAppending(f, "RO.TXT")), kAccessError);
  EXPECT_EQ(CodeOf(OpenForWriting(f, "DIR")), kAccessError);
  EXPECT_EQ(CodeOf(OpenForReading(f, "DIR")), kAccessError);
  EXPECT_EQ(CodeOf(OpenForReading(f, "PLAIN\\X")), kPathNotFound);  // a path through a file
  // 300 characters are more than the 255 bytes that common Linux file systems allow in one name.
  EXPECT_EQ(CodeOf(OpenForWriting(f, std::string(300, 'N'))), kBadName);
  // POSIX lets a file be unlinked when its directory is writable, whatever the file's own mode, so
  // this refusal has to come from the platform layer.
  EXPECT_EQ(CodeOf(DeleteFile("RO.TXT")), kAccessError);
  EXPECT_EQ(CodeOf(DeleteFile("MISSING.TXT")), kFileNotFound);
  EXPECT_EQ(CodeOf(DeleteFile("C:\\NODIR\\X")), kPathNotFound);
  EXPECT_EQ(CodeOf(RenameFile("MISSING.TXT", "NEW.TXT")), kFileNotFound);
}

TEST_F(FileTest, CreateNewFileOnlyWhenAbsent) {
  // The counter may not start at zero here, so later checks compare with this value.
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
  // Neither the refused calls nor the helpers' own writes have moved the counter since the one
  // successful create.
  EXPECT_EQ(host.changes, before + 1);
  SetFaultRule(FaultRule{Change::Create, "OTHER.BSY", 1, kDiskFull});
  EXPECT_EQ(CreateNewFile("OTHER.BSY"), kDiskFull);
  EXPECT_FALSE(test::Exists(Path("OTHER.BSY")));
}

// Links, FIFOs, sockets, devices and directories are never opened, written through, deleted,
// moved or copied as files, and nothing waits on a FIFO.
TEST_F(FileTest, OnlyRegularFilesAreFiles) {
  // The link targets lie in a second directory, outside drive C:, so that a write through a link
  // can be told from a write to the link's own name.
  test::ScratchDir outside;
  WriteFile(outside / "victim", "secret");
  ASSERT_EQ(symlink((outside / "victim").c_str(), Path("LINK.ZIP").c_str()), 0);
  // The target does not exist. An open that followed this link and created files would make
  // "none", which the listing of the outside directory would show.
  ASSERT_EQ(symlink((outside / "none").c_str(), Path("DANGLE.ZIP").c_str()), 0);
  ASSERT_EQ(mkfifo(Path("FIFO.ZIP").c_str(), 0666), 0);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address starts zeroed and at most its size less one is copied, so the path stays
  // terminated.
  std::strncpy(address.sun_path, Path("SOCK.ZIP").c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  test::MakeDirs(Path("DIR.ZIP"));
  // Making a device node needs privileges; where they are lacking, the device row is skipped and
  // the others still run.
  bool device = mknod(Path("DEV.ZIP").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;  // null
  WriteFile(Path("A.TXT"), "a");
  const struct {
    const char* name;
    FileKind kind;
  } cases[] = {
      {"LINK.ZIP", FileKind::Link},  {"DANGLE.ZIP", FileKind::Link}, {"FIFO.ZIP", FileKind::Other},
      {"SOCK.ZIP", FileKind::Other}, {"DIR.ZIP", FileKind::Directory}, {"DEV.ZIP", FileKind::Other},
  };
  alarm(60);  // a call that waits on the FIFO ends the test instead of hanging it
  for (const auto& c : cases) {
    if (std::string(c.name) == "DEV.ZIP" && !device) continue;
    SCOPED_TRACE(c.name);
    // A dangling link counts too: the answer is about the name, not about what it leads to.
    EXPECT_EQ(FileExists(c.name), c.kind != FileKind::Directory);  // the name is taken
    FileInfo info = GetFileInfo(c.name);
    EXPECT_TRUE(info.exists);
    EXPECT_EQ(info.kind, c.kind);
    TextFile f;
    EXPECT_EQ(CodeOf(OpenForReading(f, c.name)), kAccessError);
    EXPECT_EQ(CodeOf(OpenForWriting(f, c.name)), kAccessError);
    EXPECT_EQ(CodeOf(OpenForAppending(f, c.name)), kAccessError);
    EXPECT_FALSE(IsOpen(f));
    EXPECT_EQ(CodeOf(DeleteFile(c.name)), kAccessError);
    EXPECT_EQ(CodeOf(RenameFile(c.name, "MOVED.ZIP")), kAccessError);
    EXPECT_EQ(CodeOf(ReplaceFile(c.name, "MOVED.ZIP")), kAccessError);
    EXPECT_EQ(CodeOf(CopyFile(c.name, "COPY.ZIP")), kAccessError);
    EXPECT_EQ(CodeOf(CopyFile("A.TXT", c.name)), kFileExists);
    // This must stay the last call on the name: it turns a link into a regular file, and the
    // refusals above need the link itself.
    EXPECT_EQ(CodeOf(CopyFile("A.TXT", c.name, true)), c.kind == FileKind::Link ? kOk : kAccessError);
    // A link is replaced itself by a copy onto it: never written through.
    EXPECT_EQ(HostKind(c.name), c.kind == FileKind::Link ? FileKind::Regular : c.kind);
  }
  // Cancels the pending alarm, which would otherwise end the process during a later test.
  alarm(0);
  close(sock);
  EXPECT_EQ(ReadFile(outside / "victim"), "secret");
  // Only the victim is left outside, so nothing was created through the dangling link either.
  EXPECT_EQ(test::ListDir(outside.root), std::vector<std::string>{"victim"});
  EXPECT_FALSE(test::Exists(Path("MOVED.ZIP")));
  EXPECT_FALSE(test::Exists(Path("COPY.ZIP")));
  EXPECT_EQ(ReadFile(Path("LINK.ZIP")), "a");
}

TEST_F(FileTest, InfoOfARegularFile) {
  WriteFile(Path("NODELIST.A45"), "12345");
  test::SetTime(Path("NODELIST.A45"), "02-12-1994 14:05");
  test::MakeReadOnly(Path("NODELIST.A45"));
  FileInfo info = GetFileInfo("nodelist.a45");
  EXPECT_TRUE(info.exists);
  EXPECT_EQ(info.kind, FileKind::Regular);
  EXPECT_FALSE(info.isDirectory);
  EXPECT_TRUE(info.readOnly);
  EXPECT_EQ(info.size, 5u);
  std::tm t{};
  localtime_r(&info.modified, &t);
  // Hour and minute are folded into one number: 14 * 100 + 5 = 1405. The time is read as local
  // time.
  EXPECT_EQ(t.tm_hour * 100 + t.tm_min, 1405);
  EXPECT_TRUE(FileExists("NODELIST.A45"));
  EXPECT_EQ(GetFileInfo("MISSING.A45").kind, FileKind::Missing);
  EXPECT_FALSE(GetFileInfo("MISSING.A45").exists);
  EXPECT_EQ(info.owner, geteuid());
  EXPECT_EQ(info.permissions, 0444u);  // MakeReadOnly leaves r--r--r--
  TextFile open;
  ASSERT_EQ(CodeOf(OpenForReading(open, "NODELIST.A45")), kOk);
  FileInfo opened = OpenFileInfo(open);
  // The inode ties the open descriptor to the file looked up by name. After the close there is no
  // file to describe, so the info reports none.
  EXPECT_EQ(opened.inode, info.inode);
  EXPECT_EQ(opened.size, 5u);
  Close(open);
  EXPECT_FALSE(OpenFileInfo(open).exists);
}

// A directory's modes, also through a link to it (GetFileInfo sees the link itself).
TEST_F(FileTest, DirectoryInfoFollowsALinkToADirectory) {
  test::MakeDirs(Path("REAL"));
  // The mode is set with chmod because the umask would take bits away from one given at creation.
  chmod(Path("REAL").c_str(), 01777);
  ASSERT_EQ(symlink(Path("REAL").c_str(), Path("LINKED").c_str()), 0);
  // On the host, a path ending in a slash makes lstat follow the link. The trailing backslash must
  // not have that effect here.
  EXPECT_EQ(GetFileInfo("LINKED\\").kind, FileKind::Link);
  FileInfo linked = DirectoryInfo("LINKED\\");
  EXPECT_TRUE(linked.isDirectory);
  // The sticky bit is part of the permissions reported, not just the nine rwx bits.
  EXPECT_EQ(linked.permissions, 01777u);
  EXPECT_FALSE(DirectoryInfo("MISSING\\").exists);
}

// A file is cut back to its first bytes in place, never a longer one grown, never through a link
// and never a read-only file.
TEST_F(FileTest, CutFileKeepsTheFirstBytes) {
  WriteFile(Path("STIC.MSG"), "whole line\r\ncut sh");
  // "whole line" is 10 bytes and its CR LF 2, so a length of 12 cuts right after the first line
  // end.
  EXPECT_EQ(CodeOf(CutFile("STIC.MSG", 12)), kOk);
  EXPECT_EQ(ReadFile(Path("STIC.MSG")), "whole line\r\n");
  // A plain truncate to 100 would pad the 12-byte file with zero bytes. A length past the end is
  // accepted and changes nothing.
  EXPECT_EQ(CodeOf(CutFile("STIC.MSG", 100)), kOk);
  EXPECT_EQ(ReadFile(Path("STIC.MSG")), "whole line\r\n");
  ASSERT_EQ(symlink(Path("STIC.MSG").c_str(), Path("LINK.MSG").c_str()), 0);
  EXPECT_EQ(CodeOf(CutFile("LINK.MSG", 0)), kAccessError);
  WriteFile(Path("RO.MSG"), "read-only");
  test::MakeReadOnly(Path("RO.MSG"));
  EXPECT_EQ(CodeOf(CutFile("RO.MSG", 0)), kAccessError);
  EXPECT_EQ(ReadFile(Path("RO.MSG")), "read-only");
  // Looks at the link's target, which a cut to 0 through LINK.MSG would have emptied.
  EXPECT_EQ(ReadFile(Path("STIC.MSG")), "whole line\r\n");
  EXPECT_EQ(CodeOf(CutFile("MISSING.MSG", 0)), kFileNotFound);
}

// A close that fails is an error: the pending lines that could not be written, or the close
// itself (here a descriptor closed behind the file's back).
TEST_F(FileTest, CloseReportsItsErrors) {
  WriteFile(Path("IN.TXT"), "line\r\n");
  TextFile in;
  ASSERT_EQ(CodeOf(OpenForReading(in, "IN.TXT")), kOk);
  close(in.fd);
  // The descriptor is gone, so the host's close gives EBADF, which maps to kAccessError. The file
  // counts as closed all the same, so a failed close is not to be repeated.
  EXPECT_EQ(CodeOf(Close(in)), kAccessError);
  EXPECT_FALSE(IsOpen(in));
  TextFile out;
  ASSERT_EQ(CodeOf(OpenForWriting(out, "OUT.TXT")), kOk);
  // The write succeeds because the line is only held in memory; the bad descriptor is first met
  // when Close writes it out.
  ASSERT_EQ(CodeOf(WriteLine(out, "pending")), kOk);
  close(out.fd);
  EXPECT_EQ(CodeOf(Close(out)), kAccessError);
  EXPECT_EQ(CodeOf(Close(out)), kOk);  // closed already

  test::MakeDirs(Path("SMALL"));
  // The small disk is mounted in a child process, and the outcome comes back as text. Both returns
  // of the lambda are std::string, since its return type is deduced and has to agree.
  std::string result = test::InChild([&] {
    if (!test::MountSmallDisk(Path("SMALL"), "16k")) return std::string("no small disk");
    TextFile log;
    FileErrorCode opened = CodeOf(OpenForWriting(log, "C:\\SMALL\\LOG.TXT"));
    FileErrorCode written = CodeOf(WriteLine(log, std::string(40000, 'x')));  // held in the buffer
    // The 40002 bytes with their CR LF do not fit on a 16k disk, so the close is where the full
    // disk is reported.
    FileErrorCode closed = CodeOf(Close(log));
    return std::to_string(opened) + " " + std::to_string(written) + " " + std::to_string(closed);
  });
  if (result == "no small disk") GTEST_SKIP() << "no tmpfs mount here";
  // The open and the write give kOk, 0, and the close gives kDiskFull, 61.
  EXPECT_EQ(result, "0 0 61");
}

TEST_F(FileTest, ScratchFilesBesideAFile) {
  test::MakeDirs(Path("IDX"));
  TextFile f;
  std::string scratchPath;
  ASSERT_EQ(CodeOf(OpenScratchFile(f, "C:\\IDX\\RECEIVED.NOT", scratchPath)), kOk);
  std::string name = scratchPath.substr(std::strlen("C:\\IDX\\"));
  // "C:\IDX\" is 7 characters and ".skav-" is 6, which makes 13.
  EXPECT_EQ(scratchPath.substr(0, 13), "C:\\IDX\\.skav-");
  EXPECT_TRUE(IsOwnScratchName(name)) << name;
  ASSERT_EQ(CodeOf(WriteLine(f, "one")), kOk);
  ASSERT_EQ(CodeOf(Close(f)), kOk);
  RunCommand("DIR C:\\IDX > C:\\DIR.TXT");
  EXPECT_EQ(ReadFile(Path("DIR.TXT")).find(".skav"), std::string::npos);  // DIR never lists it
  ASSERT_EQ(CodeOf(ReplaceFile(scratchPath, "C:\\IDX\\RECEIVED.NOT")), kOk);
  EXPECT_EQ(ReadFile(Path("IDX/RECEIVED.NOT")), "one\r\n");
  // Replacing moves the scratch file onto the name instead of copying it, so no second file is
  // left.
  EXPECT_EQ(test::ListDir(Path("IDX")), std::vector<std::string>{"RECEIVED.NOT"});

  const struct {
    const char* beside;
    FileErrorCode code;
    const char* directory;  // of the scratch file's DOS path
  } cases[] = {
      {"C:\\IDX\\", kOk, "C:\\IDX\\"},   {"C:\\IDX\\X", kOk, "C:\\IDX\\"},
      {"SKAV.LOG", kOk, ""},             {"C:SKAV.LOG", kOk, "C:"},
      {"C:\\NODIR\\X", kPathNotFound, ""}, {"", kBadFileName, ""},
  };
  std::string previous;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.beside);
    std::string made;
    ASSERT_EQ(CodeOf(CreateScratchFile(c.beside, made)), c.code);
    if (c.code != kOk) continue;
    // The scratch path keeps the directory part as it was written: "C:SKAV.LOG" gives "C:" without
    // a backslash, and a bare name gives nothing before ".skav-".
    EXPECT_EQ(made.substr(0, made.find(".skav-")), c.directory);
    EXPECT_EQ(GetFileInfo(made).kind, FileKind::Regular);
    EXPECT_EQ(GetFileInfo(made).size, 0u);
    // Only the part from ".skav-" on is compared, because differing directories would make whole
    // paths differ anyway. The first round compares with an empty string.
    EXPECT_NE(made.substr(made.find(".skav-")), previous);  // a name of its own each time
    previous = made.substr(made.find(".skav-"));
  }
}

// Names planted where scratch files of the old pid-and-counter form would go (links to a file
// outside, and files) cannot be met: the random part keeps the next name from being guessed.
TEST_F(FileTest, PlantedScratchNamesNeverMeetTheRun) {
  test::ScratchDir outside;
  WriteFile(outside / "victim", "secret");
  test::MakeDirs(Path("HOLD"));
  std::string pid = std::to_string(getpid());
  for (int n = 1; n <= 300; ++n) {
    std::string planted = Path("HOLD/.skav-" + pid + "-" + std::to_string(n) + ".tmp");
    // Odd numbers become links to the victim and even ones plain files, so names 1 and 2, checked
    // at the end, stand for both kinds.
    if (n % 2) ASSERT_EQ(symlink((outside / "victim").c_str(), planted.c_str()), 0);
    else WriteFile(planted, "planted");
  }
  TextFile f;
  std::string scratchPath;
  ASSERT_EQ(CodeOf(OpenScratchFile(f, "C:\\HOLD\\X.ZIP", scratchPath)), kOk);
  std::string name = scratchPath.substr(std::strlen("C:\\HOLD\\"));
  EXPECT_TRUE(IsOwnScratchName(name)) << name;
  ASSERT_EQ(CodeOf(WriteLine(f, "payload")), kOk);
  ASSERT_EQ(CodeOf(Close(f)), kOk);
  EXPECT_EQ(ReadFile(outside / "victim"), "secret");
  EXPECT_EQ(HostKind("HOLD/.skav-" + pid + "-1.tmp"), FileKind::Link);
  EXPECT_EQ(ReadFile(Path("HOLD/.skav-" + pid + "-2.tmp")), "planted");
  EXPECT_EQ(ReadFile(Path("HOLD/" + name)), "payload\r\n");
}

TEST(ErrorMapping, OpenFiles) {
  const struct {
    int err;
    FileErrorCode code;
  } cases[] = {
      {ENOSPC, kDiskFull},     {EDQUOT, kDiskFull},     {EIO, kDeviceIoError},
      {EACCES, kPermissionDenied}, {EPERM, kPermissionDenied}, {EINVAL, kAccessError},
      {EBADF, kAccessError},   {EFBIG, kAccessError},   {ENXIO, kDeviceUnavailable},
  };
  // This mapping gets the errno alone, as the file is already open: EINVAL is kAccessError here,
  // while the mapping for paths makes it kBadName.
  for (const auto& c : cases) EXPECT_EQ(CodeForOpenFile(c.err), c.code) << c.err;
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
  // The flags decide where one errno has two meanings: ENOENT is kFileNotFound with the parent
  // present and kPathNotFound without it, and EACCES is kAccessError for a read-only file or a
  // directory and kPermissionDenied otherwise.
  for (const auto& c : cases)
    EXPECT_EQ(CodeFromErrno(c.err, c.exists, c.readOnlyOrDir, c.parent), c.code) << c.err;
}

TEST_F(FileTest, FailureLineNamesErrorCodeOperationAndPath) {
  // The lower-case directory makes the host spelling differ from "IDX" in the DOS text, which is
  // what brings up the host path note.
  test::MakeDirs(Path("BBS/idx"));
  // The root ends in a slash. One row appends it to itself without its leading slash, so a root of
  // "/t/" gives "/t/t/BBS/idx".
  const std::string root = Path("");
  const struct {
    std::string path;
    std::string line;
  } cases[] = {
      // The host path tried, wherever it differs from the DOS text.
      {"C:\\BBS\\IDX\\RECEIVED.NOT", "SKAV: Path not found (76) opening C:\\BBS\\IDX\\RECEIVED.NOT"
                                    " (host path " + root + "BBS/idx/RECEIVED.NOT)"},
      {"BBS\\IDX\\", "SKAV: Path not found (76) opening BBS\\IDX\\ (host path " + root + "BBS/idx)"},
      {"BBS\\idx\\X", "SKAV: Path not found (76) opening BBS\\idx\\X"},  // as the host spells it
      {"BBS/idx/X", "SKAV: Path not found (76) opening BBS/idx/X"},
      // A host path is taken from the root of the current drive: the note shows where it led.
      {root + "BBS/idx", "SKAV: Path not found (76) opening " + root + "BBS/idx (host path " + root +
                             root.substr(1) + "BBS/idx, from the root of drive C:)"},
      {"", "SKAV: Path not found (76) opening "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FailureLine({kPathNotFound, "opening", c.path}), c.line) << c.path;
  EXPECT_EQ(FailureLine({kOutOfMemory, "", ""}), "SKAV: Out of memory (7)");
}

TEST_F(FileTest, InjectedFailureRefusesOneChange) {
  WriteFile(Path("A.TXT"), "a");
  SetFaultRule(FaultRule{Change::Rename, "B.TXT", 1, kDiskFull});
  EXPECT_EQ(CodeOf(RenameFile("A.TXT", "B.TXT")), kDiskFull);
  EXPECT_TRUE(test::Exists(Path("A.TXT")));
  // The same rename now succeeds although the rule was not cleared: it refused one change and was
  // then spent.
  EXPECT_EQ(CodeOf(RenameFile("A.TXT", "B.TXT")), kOk);
}

TEST_F(FileTest, CrashRightAfterTheNthChange) {
  // The block runs in a child process, so the setting and the exit do not touch the test process.
  // If the crash never came, the child would exit with 0 and fail the check.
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
  // The file was never closed, yet both lines are there: with a crash point set, a counted line is
  // on disk at once instead of waiting for the close.
  EXPECT_EQ(ReadFile(Path("LOG.TXT")), "first\r\nsecond\r\n");
}

}  // namespace
}  // namespace skav::platform
