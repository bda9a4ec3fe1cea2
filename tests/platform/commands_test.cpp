// SPDX-License-Identifier: GPL-2.0-or-later
#include <fcntl.h>
#include <sys/stat.h>

#include <utility>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/testing.h"
#include "support/support.h"

namespace skav::platform {
namespace {

using test::Exists;
using test::Lines;
using test::MakeDirs;
using test::ReadFile;
using test::SetTime;
using test::WriteFile;

// Runs the DOS commands DIR, VER and COPY through RunCommand and checks the output text, the host
// files left behind and the count of host changes. Most tests build host files below Path, run a
// command line redirected to a file such as OUT.TXT, and read that file back. The helpers boil a
// DIR listing down to its entry lines or to bare name columns. InitWith sets the DOS version,
// which selects the listing layout, so tests that cover several layouts call it before each
// listing.
class CommandTest : public test::PlatformTest {
 protected:
  // The fixture directory of the DIR tests.
  void MakeFixture() {
    MakeDirs(Path("FIX/SUB"));
    WriteFile(Path("FIX/EMPTY.TXT"), "");
    // Each time is set after the contents are written, because a write would move the modification
    // time to the present.
    SetTime(Path("FIX/EMPTY.TXT"), "01-02-1994 00:05");
    WriteFile(Path("FIX/readme"), std::string(123, 'r'));
    SetTime(Path("FIX/readme"), "09-30-1993 06:20");
    WriteFile(Path("FIX/NODELIST.A45"), std::string(47845, 'n'));
    SetTime(Path("FIX/NODELIST.A45"), "02-12-1994 12:05");
    // The size has ten digits, which is what tests the width of the size column: 1,234,567,890
    // with commas, and 1234567890 without them.
    int fd = open(Path("FIX/big.zip").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(ftruncate(fd, 1234567890), 0);  // sparse: takes no room
    close(fd);
    SetTime(Path("FIX/big.zip"), "12-31-1999 13:05");
    WriteFile(Path("FIX/LAST.TIC"), std::string(123, 't'));
    SetTime(Path("FIX/LAST.TIC"), "01-01-2000 23:59");
    WriteFile(Path("FIX/.hidden file.txt"), "never listed");
  }

  // The lines of a DIR output that are neither header, summary nor empty.
  std::vector<std::string> EntryLines(const std::string& command) {
    // Entries are told apart by their first character: header and summary lines are empty or begin
    // with a blank. "File not found" begins with a letter and so passes this filter, which is why
    // Names drops it itself.
    RunCommand(command + " > OUT.TXT");
    std::vector<std::string> entries;
    for (const std::string& line : Lines(ReadFile(Path("OUT.TXT"))))
      if (!line.empty() && line[0] != ' ') entries.push_back(line);
    return entries;
  }

  bool IsLink(const std::string& relative) {
    // lstat looks at the link itself, so a link whose target is missing still counts. A name that
    // does not exist gives false.
    struct stat st;
    return lstat(Path(relative).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  }

  std::vector<std::string> Names(const std::string& command) {
    std::vector<std::string> names;
    // The first 12 columns hold the name: eight for the base, a blank, three for the extension.
    // Trailing blanks stay, so the expected names must be padded, as in "X           ".
    for (const std::string& line : EntryLines(command))
      if (line != "File not found") names.push_back(line.substr(0, 12));
    return names;
  }
};

TEST_F(CommandTest, DirLayoutM62) {
  MakeFixture();
  // A full line has 43 columns: 12 for the name, a blank, 13 for the size, a blank, 8 for the date
  // and 8 for the time. The directory rows stop after 27 columns, because their times depend on
  // when the test ran; for those only the prefix and the total length are compared.
  std::vector<std::string> expected = {
      ".            <DIR>         ",  // prefix only: the rest is the directory's time
      "..           <DIR>         ",
      "BIG      ZIP 1,234,567,890 12-31-99   1:05p",
      "EMPTY    TXT             0 01-02-94  12:05a",
      "LAST     TIC           123 01-01-00  11:59p",
      "NODELIST A45        47,845 02-12-94  12:05p",
      "README                 123 09-30-93   6:20a",
      "SUB          <DIR>         ",
  };
  // Without a pattern the whole directory is listed, including "." and "..". The host names
  // big.zip and readme come out in capitals and sorted among the others, and the hidden file is
  // left out.
  std::vector<std::string> lines = EntryLines("DIR C:\\FIX");
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    if (expected[i].size() == 43) {
      EXPECT_EQ(lines[i], expected[i]);
    } else {
      EXPECT_EQ(lines[i].substr(0, expected[i].size()), expected[i]);
      EXPECT_EQ(lines[i].size(), 43u);
    }
  }
}

TEST_F(CommandTest, DirLayoutsM50M30And450) {
  MakeFixture();
  // The size column is ten wide for 5.00, so the largest file touches its extension, and nine wide
  // for 3.30 and 4DOS, where that file pushes the rest of its line one column right. 4DOS also
  // joins name and extension with a dot, uses a 24-hour clock and ends the line with a blank.
  const struct {
    const char* version;
    std::vector<std::string> files;  // BIG, EMPTY, LAST, NODELIST, README
  } cases[] = {
      {"MS-DOS Version 5.00",
       {"BIG      ZIP1234567890 12-31-99   1:05p", "EMPTY    TXT         0 01-02-94  12:05a",
        "LAST     TIC       123 01-01-00  11:59p", "NODELIST A45     47845 02-12-94  12:05p",
        "README             123 09-30-93   6:20a"}},
      {"MS-DOS Version 3.30",
       {"BIG      ZIP1234567890 12-31-99    1:05p",  // ten digits overflow the nine columns
        "EMPTY    TXT        0 01-02-94   12:05a", "LAST     TIC      123 01-01-00   11:59p",
        "NODELIST A45    47845 02-12-94   12:05p", "README            123 09-30-93    6:20a"}},
      {"4DOS 4.01",
       {"BIG.ZIP     1234567890  12-31-99  13:05 ", "EMPTY.TXT           0  01-02-94  00:05 ",
        "LAST.TIC          123  01-01-00  23:59 ", "NODELIST.A45    47845  02-12-94  12:05 ",
        "README            123  09-30-93  06:20 "}},
  };
  for (const auto& c : cases) {
    // The fixture is made once and only the version changes, so differences between the listings
    // come from the layout alone.
    InitWith({std::string("SKAV_DOSVER=") + c.version});
    std::vector<std::string> files;
    for (const std::string& line : EntryLines("DIR C:\\FIX\\*.*"))
      if (line.find("<DIR>") == std::string::npos) files.push_back(line);
    EXPECT_EQ(files, c.files) << c.version;
  }
}

TEST_F(CommandTest, DirHeaderAndSummaryLinesBeginWithABlank) {
  MakeFixture();
  RunCommand("DIR C:\\FIX\\*.TIC > OUT.TXT");
  std::vector<std::string> lines = Lines(ReadFile(Path("OUT.TXT")));
  // The eight lines are an empty one, volume, serial number, directory, another empty one, the
  // single matching entry, the file summary and the free space. "." and ".." do not match *.TIC,
  // so they add no lines.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], " Volume in drive C has no label");
  // The serial number itself is not compared, only the 25 characters before it; likewise the last
  // line is checked by its ending, since free space varies with the host.
  EXPECT_EQ(lines[2].substr(0, 25), " Volume Serial Number is ");
  EXPECT_EQ(lines[3], " Directory of C:\\FIX");
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5].substr(0, 12), "LAST     TIC");
  EXPECT_EQ(lines[6], "        1 file(s)           123 bytes");
  EXPECT_EQ(lines[7].substr(lines[7].size() - 11), " bytes free");
  EXPECT_EQ(lines[7][0], ' ');
}

TEST_F(CommandTest, DirWildcards) {
  MakeDirs(Path("W/SUB"));
  // "x" is a case twin of "X": it is listed under its alias.
  for (const char* name : {"0000FFFF.A01", "0000FFFF", "A.TIC", "B.ZIP", "AB.TIC", "X", "x"})
    WriteFile(Path(std::string("W/") + name), "");
  using V = std::vector<std::string>;
  // A pattern without a dot matches any extension, so "?" finds A.TIC and B.ZIP as well as X,
  // while "*." takes only names that have none. "." and ".." appear for *.* and for a bare
  // directory, but not for "*.". Letter case does not matter, as b.zip shows. The last two cases
  // expect no names, because Names discards the "File not found" line.
  const struct {
    const char* target;
    V names;
  } cases[] = {
      {"C:\\W\\*.*", {".           ", "..          ", "0000FFFF    ", "0000FFFF A01",
                      "A        TIC", "AB       TIC", "B        ZIP", "SUB         ", "X           ",
                      "X~388       "}},
      {"C:\\W\\*.TIC", {"A        TIC", "AB       TIC"}},
      {"C:\\W\\0000FFFF.*", {"0000FFFF    ", "0000FFFF A01"}},
      {"C:\\W\\?", {"A        TIC", "B        ZIP", "X           "}},
      {"C:\\W\\A*", {"A        TIC", "AB       TIC"}},
      {"C:\\W\\b.zip", {"B        ZIP"}},
      {"C:\\W\\", {".           ", "..          ", "0000FFFF    ", "0000FFFF A01",
                   "A        TIC", "AB       TIC", "B        ZIP", "SUB         ", "X           ",
                   "X~388       "}},
      {"C:\\W\\*.", {"0000FFFF    ", "SUB         ", "X           ", "X~388       "}},
      {"C:\\W\\X~*", {"X~388       "}},
      {"C:\\W\\*.ARC", {}},
      {"C:\\NOWHERE\\*.*", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Names(std::string("DIR ") + c.target), c.names) << c.target;
}

// A DIR after the program's own changes lists them, each name once; a change by the host shows
// as soon as the directory's time tells of it.
TEST_F(CommandTest, DirAfterOwnAndHostChanges) {
  MakeDirs(Path("W/SUB"));
  for (const char* name : {"A.TIC", "AB.TIC", "B.ZIP", "KEEP.TXT", "X", "x"})
    WriteFile(Path(std::string("W/") + name), "");
  using V = std::vector<std::string>;
  // This first listing is taken before the changes, so the next one shows whether they are carried
  // over into a directory that has already been read.
  EXPECT_EQ(Names("DIR C:\\W"),
            (V{".           ", "..          ", "A        TIC", "AB       TIC", "B        ZIP",
               "KEEP     TXT", "SUB         ", "X           ", "X~388       "}));
  // Traced through: NEW.TXT is added, B.ZIP becomes C.ZIP, A.TIC goes, AB.TIC takes the place of
  // KEEP.TXT, and X~388 becomes Y. That leaves C, KEEP, NEW, SUB, X and Y, with KEEP and NEW
  // listed once although each was written over.
  ASSERT_EQ(CreateNewFile("C:\\W\\NEW.TXT"), kOk);
  ASSERT_EQ(CodeOf(RenameFile("C:\\W\\B.ZIP", "C:\\W\\C.ZIP")), kOk);
  ASSERT_EQ(CodeOf(DeleteFile("C:\\W\\A.TIC")), kOk);
  ASSERT_EQ(CodeOf(ReplaceFile("C:\\W\\AB.TIC", "C:\\W\\KEEP.TXT")), kOk);  // over a listed name
  ASSERT_EQ(CodeOf(RenameFile("C:\\W\\X~388", "C:\\W\\Y")), kOk);           // the case twin goes
  TextFile f;
  ASSERT_EQ(CodeOf(OpenForWriting(f, "C:\\W\\NEW.TXT")), kOk);  // emptied: added once more
  Close(f);
  EXPECT_EQ(Names("DIR C:\\W"),
            (V{".           ", "..          ", "C        ZIP", "KEEP     TXT", "NEW      TXT",
               "SUB         ", "X           ", "Y           "}));
  // These two changes go straight to the host and bypass the platform's own file functions, so
  // only the directory's time can reveal them.
  WriteFile(Path("W/host.txt"), "");
  ASSERT_EQ(unlink(Path("W/C.ZIP").c_str()), 0);
  // The access time is left as it is, and the modification time is put ten seconds ahead. Changes
  // made in quick succession could otherwise leave the directory with a time that looks the same
  // as before.
  struct timespec later[2] = {{0, UTIME_OMIT}, {time(nullptr) + 10, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, Path("W").c_str(), later, 0), 0);
  EXPECT_EQ(Names("DIR C:\\W"),
            (V{".           ", "..          ", "HOST     TXT", "KEEP     TXT", "NEW      TXT",
               "SUB         ", "X           ", "Y           "}));
}

// Names that are no DOS names, and a case twin, listed under their aliases in every layout;
// a hidden file, a name of blanks, a link and a FIFO never.
class AliasDirTest : public CommandTest {
 protected:
  void SetUp() override {
    // The inherited set-up comes first, before anything is made below Path.
    CommandTest::SetUp();
    MakeDirs(Path("AL"));
    // The sizes identify the host file behind an alias: 21 and 20 tell GAMES.ZIP from games.zip.
    // The eight listable files add up to 7 + 100 + 101 + 123456 + 21 + 20 + 0 + 5 = 123710 bytes;
    // the hidden file and the name of blanks, 3 bytes each, must not be in the total.
    const struct {
      const char* name;
      size_t size;
      const char* when;
    } files[] = {
        {"caf\xC3\xA9 men\xC3\xBC.txt", 7, "12-23-2026 23:59"},
        {"DUPE.ZIP", 100, "12-21-2026 13:00"},
        {"DUPE.ZIP.1", 101, "12-21-2026 13:01"},
        {"fsxnet_weekly_nodelist.zip", 123456, "12-20-2026 08:15"},
        {"GAMES.ZIP", 21, "12-22-2026 12:30"},
        {"games.zip", 20, "12-22-2026 00:30"},
        {"my file.zip", 0, "12-24-2026 09:05"},
        {"new\nline.txt", 5, "12-24-2026 10:10"},
        {".partial.zip", 3, "12-24-2026 11:00"},
        {"   ", 3, "12-24-2026 11:00"},
    };
    for (const auto& f : files) {
      WriteFile(Path("AL/") + f.name, std::string(f.size, 'x'));
      SetTime(Path("AL/") + f.name, f.when);
    }
    // The target is relative to the link's own directory and is a regular file there, so the entry
    // is left out for being a link and not for leading nowhere.
    ASSERT_EQ(symlink("DUPE.ZIP", Path("AL/link.zip").c_str()), 0);
    ASSERT_EQ(mkfifo(Path("AL/pipe").c_str(), 0644), 0);
  }
};

TEST_F(AliasDirTest, ListedInEveryLayout) {
  using V = std::vector<std::string>;
  // Each expected line is written as three adjacent literals, name, size and time, which the
  // compiler joins into one. The aliases are the same in every layout. GAMES comes before GAME~464
  // because "~" sorts after "S" in ASCII.
  const struct {
    const char* version;
    V files;
  } cases[] = {
      {"MS-DOS Version 6.20",
       {"CAF_~362 TXT" "             7" " 12-23-26  11:59p",
        "DUPE     ZIP" "           100" " 12-21-26   1:00p",
        "DUPE~431 1  " "           101" " 12-21-26   1:01p",
        "FSXN~476 ZIP" "       123,456" " 12-20-26   8:15a",
        "GAMES    ZIP" "            21" " 12-22-26  12:30p",
        "GAME~464 ZIP" "            20" " 12-22-26  12:30a",
        "MYFI~675 ZIP" "             0" " 12-24-26   9:05a",
        "NEW_~447 TXT" "             5" " 12-24-26  10:10a"}},
      {"MS-DOS Version 5.00",
       {"CAF_~362 TXT" "         7" " 12-23-26  11:59p",
        "DUPE     ZIP" "       100" " 12-21-26   1:00p",
        "DUPE~431 1  " "       101" " 12-21-26   1:01p",
        "FSXN~476 ZIP" "    123456" " 12-20-26   8:15a",
        "GAMES    ZIP" "        21" " 12-22-26  12:30p",
        "GAME~464 ZIP" "        20" " 12-22-26  12:30a",
        "MYFI~675 ZIP" "         0" " 12-24-26   9:05a",
        "NEW_~447 TXT" "         5" " 12-24-26  10:10a"}},
      {"MS-DOS Version 3.30",
       {"CAF_~362 TXT" "        7" " 12-23-26   11:59p",
        "DUPE     ZIP" "      100" " 12-21-26    1:00p",
        "DUPE~431 1  " "      101" " 12-21-26    1:01p",
        "FSXN~476 ZIP" "   123456" " 12-20-26    8:15a",
        "GAMES    ZIP" "       21" " 12-22-26   12:30p",
        "GAME~464 ZIP" "       20" " 12-22-26   12:30a",
        "MYFI~675 ZIP" "        0" " 12-24-26    9:05a",
        "NEW_~447 TXT" "        5" " 12-24-26   10:10a"}},
      {"4DOS 4.01",
       {"CAF_~362.TXT" "        7" "  12-23-26  23:59 ",
        "DUPE.ZIP    " "      100" "  12-21-26  13:00 ",
        "DUPE~431.1  " "      101" "  12-21-26  13:01 ",
        "FSXN~476.ZIP" "   123456" "  12-20-26  08:15 ",
        "GAMES.ZIP   " "       21" "  12-22-26  12:30 ",
        "GAME~464.ZIP" "       20" "  12-22-26  00:30 ",
        "MYFI~675.ZIP" "        0" "  12-24-26  09:05 ",
        "NEW_~447.TXT" "        5" "  12-24-26  10:10 "}},
  };
  for (const auto& c : cases) {
    InitWith({std::string("SKAV_DOSVER=") + c.version});
    // The command is run directly and not through EntryLines, because the summary line is checked
    // as well.
    RunCommand("DIR C:\\AL\\*.* > OUT.TXT");
    std::vector<std::string> lines = Lines(ReadFile(Path("OUT.TXT")));
    std::vector<std::string> files;
    for (const std::string& line : lines)
      if (!line.empty() && line[0] != ' ' && line.find("<DIR>") == std::string::npos)
        files.push_back(line);
    EXPECT_EQ(files, c.files) << c.version;
    // Without this check, size() - 2 would wrap around on a shorter output and index far outside
    // the vector.
    ASSERT_GE(lines.size(), 2u);
    // The summary is the last line but one, with the free space after it. It counts the eight
    // files and not the directory entries, and it groups digits with commas even in the layouts
    // whose entries do not.
    EXPECT_EQ(lines[lines.size() - 2], "        8 file(s)       123,710 bytes") << c.version;
  }
}

TEST_F(AliasDirTest, PatternsMatchTheAliases) {
  using V = std::vector<std::string>;
  // Patterns are compared with the names as DIR shows them, so "*.1" finds DUPE.ZIP.1 by its alias
  // DUPE~431.1, and an alias may itself be typed in small letters. Naming the link or the FIFO
  // exactly still finds nothing.
  const struct {
    const char* target;
    V names;
  } cases[] = {
      {"C:\\AL\\GAME*.ZIP", {"GAMES    ZIP", "GAME~464 ZIP"}},
      {"C:\\AL\\*.1", {"DUPE~431 1  "}},
      {"C:\\AL\\fsxn~476.zip", {"FSXN~476 ZIP"}},
      {"C:\\AL\\*.TXT", {"CAF_~362 TXT", "NEW_~447 TXT"}},
      {"C:\\AL\\LINK.ZIP", {}},
      {"C:\\AL\\PIPE", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Names(std::string("DIR ") + c.target), c.names) << c.target;
}

TEST_F(AliasDirTest, UnlistedNamesWithTheirReasons) {
  std::vector<std::pair<std::string, std::string>> unlisted;
  // Names that only need an alias, such as "my file.zip" or the twin games.zip, are listed by DIR
  // and therefore do not turn up here. The comparison includes the order, which is by host name in
  // byte order: blank, dot, then letters.
  for (const UnlistedName& u : UnlistedNames("C:\\AL\\"))
    unlisted.emplace_back(u.hostName, UnlistedReasonText(u.reason));
  EXPECT_EQ(unlisted, (std::vector<std::pair<std::string, std::string>>{
                          {"   ", "no DOS name can be formed"},
                          {".partial.zip", "a hidden host file"},
                          {"link.zip", "not a regular file"},
                          {"pipe", "not a regular file"}}));
}

TEST_F(CommandTest, DirWithNoMatchStillWritesItsOutput) {
  RunCommand("DIR C:\\NOWHERE\\*.* > OUT.TXT");
  std::vector<std::string> lines = Lines(ReadFile(Path("OUT.TXT")));
  // Calling back() on an empty vector is undefined, so the test stops here if nothing was written.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "File not found");
}

TEST_F(CommandTest, VerPrintsTheVersionText) {
  // The text is printed just as given, with its two blanks in a row kept.
  InitWith({"SKAV_DOSVER=4DOS 4.01  DOS 6.22"});
  RunCommand("ver > V.TXT");
  EXPECT_EQ(ReadFile(Path("V.TXT")), "\r\n4DOS 4.01  DOS 6.22\r\n\r\n");
  // With no settings the version falls back to MS-DOS 6.20, and the M62 layout checked below goes
  // with it.
  InitWith({});
  RunCommand("VER > V.TXT");
  EXPECT_EQ(ReadFile(Path("V.TXT")), "\r\nMS-DOS Version 6.20\r\n\r\n");
  EXPECT_EQ(DirPrintLayout(), "M62");
}

TEST_F(CommandTest, UnknownCommandAndNothingRunsOnTheHost) {
  RunCommand("DEL *.* > OUT.TXT");
  EXPECT_EQ(ReadFile(Path("OUT.TXT")), "Bad command or file name\r\n");
  RunCommand("touch PWNED > OUT.TXT");
  EXPECT_FALSE(Exists(Path("PWNED")));
  // A shell would end the COPY at the semicolon and expand ${IFS} to white space, and so run
  // touch. No PWNED file may appear, which shows that the line is not handed to a shell.
  RunCommand("COPY A.TXT;touch${IFS}PWNED B.TXT > NUL");
  EXPECT_FALSE(Exists(Path("PWNED")));
}

TEST_F(CommandTest, CopyIntoDirectoryKeepsNameCaseAndTime) {
  MakeDirs(Path("IN"));
  MakeDirs(Path("HOLD"));
  // The host name is in small letters while the command uses capitals; the copy must take the
  // host's spelling, not the typed one.
  WriteFile(Path("IN/files.zip"), "zip data");
  SetTime(Path("IN/files.zip"), "02-12-1994 14:05");
  RunCommand("COPY C:\\IN\\FILES.ZIP C:\\HOLD > OUT.TXT");
  EXPECT_EQ(ReadFile(Path("OUT.TXT")), "        1 file(s) copied\r\n");
  EXPECT_EQ(ReadFile(Path("HOLD/files.zip")), "zip data");
  EXPECT_EQ(GetFileInfo("C:\\HOLD\\FILES.ZIP").modified, GetFileInfo("C:\\IN\\FILES.ZIP").modified);
  EXPECT_EQ(test::ListDir(Path("HOLD")), std::vector<std::string>{"files.zip"});  // no scratch left
}

TEST_F(CommandTest, CopyOntoAFileReplacesIt) {
  WriteFile(Path("A.TXT"), "new");
  WriteFile(Path("B.TXT"), "old");
  RunCommand("COPY A.TXT B.TXT > NUL");
  EXPECT_EQ(ReadFile(Path("B.TXT")), "new");
}

TEST_F(CommandTest, CopyRefusals) {
  WriteFile(Path("A.TXT"), "a");
  // In the second case the destination is a directory, so the source's name is added to it and the
  // result is the source again; the small drive letter makes no difference. A missing source is
  // reported as it was typed.
  const struct {
    const char* command;
    const char* output;
  } cases[] = {
      {"COPY A.TXT A.TXT", "File cannot be copied onto itself\r\n        0 file(s) copied\r\n"},
      {"COPY C:\\A.TXT c:\\", "File cannot be copied onto itself\r\n        0 file(s) copied\r\n"},
      {"COPY MISSING.TXT B.TXT", "File not found - MISSING.TXT\r\n        0 file(s) copied\r\n"},
      {"COPY A.TXT C:\\NODIR\\B.TXT", "Path not found\r\n        0 file(s) copied\r\n"},
  };
  for (const auto& c : cases) {
    RunCommand(std::string(c.command) + " > OUT.TXT");
    EXPECT_EQ(ReadFile(Path("OUT.TXT")), c.output) << c.command;
  }
  // Neither the missing source nor the missing directory may leave an empty destination behind.
  EXPECT_FALSE(Exists(Path("B.TXT")));
}

// A link planted under the scratch name that COPY once used, and under the names it would use
// next, does nothing: the copy arrives and the link's target is untouched.
TEST_F(CommandTest, CopyPassesOverPlantedScratchLinks) {
  // The target lies in a scratch directory of its own, so its unchanged contents show that no
  // write went through a link.
  test::ScratchDir outside;
  WriteFile(outside / "victim", "secret");
  MakeDirs(Path("IN"));
  MakeDirs(Path("HOLD"));
  WriteFile(Path("IN/EVIL.ZIP"), "payload");
  // Names of the old pid-and-counter form, which a planter could foresee.
  std::vector<std::string> planted = {".skav-copy.tmp"};
  for (int next = 1; next <= 3; ++next)
    planted.push_back(".skav-" + std::to_string(getpid()) + "-" + std::to_string(next) + ".tmp");
  for (const std::string& link : planted)
    ASSERT_EQ(symlink((outside / "victim").c_str(), Path("HOLD/" + link).c_str()), 0);
  RunCommand("COPY C:\\IN\\EVIL.ZIP C:\\HOLD > OUT.TXT");
  EXPECT_EQ(ReadFile(Path("OUT.TXT")), "        1 file(s) copied\r\n");
  EXPECT_EQ(ReadFile(outside / "victim"), "secret");
  EXPECT_EQ(ReadFile(Path("HOLD/EVIL.ZIP")), "payload");
  EXPECT_FALSE(IsLink("HOLD/EVIL.ZIP"));
  // The planted links must also survive: COPY neither writes through them nor clears them away to
  // free a name.
  for (const std::string& link : planted) EXPECT_TRUE(IsLink("HOLD/" + link)) << link;
}

// Links and FIFOs at either end of COPY: a link or FIFO is no source (DOS has none), a FIFO
// is never a destination, and a link as the destination is replaced itself. Nothing waits.
TEST_F(CommandTest, CopyNeverFollowsALinkAtEitherEnd) {
  test::ScratchDir outside;
  WriteFile(outside / "victim", "secret");
  MakeDirs(Path("IN"));
  MakeDirs(Path("HOLD"));
  WriteFile(Path("IN/A.ZIP"), "a");
  ASSERT_EQ(symlink((outside / "victim").c_str(), Path("IN/LINK.ZIP").c_str()), 0);
  ASSERT_EQ(mkfifo(Path("IN/FIFO.ZIP").c_str(), 0666), 0);
  ASSERT_EQ(mkfifo(Path("HOLD/FIFO.ZIP").c_str(), 0666), 0);
  ASSERT_EQ(symlink((outside / "victim").c_str(), Path("HOLD/LINK.ZIP").c_str()), 0);
  const struct {
    const char* command;
    const char* output;
  } cases[] = {
      {"COPY C:\\IN\\LINK.ZIP C:\\HOLD",
       "File not found - C:\\IN\\LINK.ZIP\r\n        0 file(s) copied\r\n"},
      {"COPY C:\\IN\\FIFO.ZIP C:\\HOLD\\NEW.ZIP",
       "File not found - C:\\IN\\FIFO.ZIP\r\n        0 file(s) copied\r\n"},
      {"COPY C:\\IN\\A.ZIP C:\\HOLD\\FIFO.ZIP", "Access denied\r\n        0 file(s) copied\r\n"},
      {"COPY C:\\IN\\A.ZIP C:\\HOLD\\LINK.ZIP", "        1 file(s) copied\r\n"},
  };
  // The default action of SIGALRM ends the whole process, so the limit covers all four commands
  // together.
  alarm(60);  // a COPY that waits on a FIFO ends the test instead of hanging it
  for (const auto& c : cases) {
    RunCommand(std::string(c.command) + " > OUT.TXT");
    EXPECT_EQ(ReadFile(Path("OUT.TXT")), c.output) << c.command;
  }
  // Cancels the alarm, which would otherwise go off during a later test in the same process.
  alarm(0);
  EXPECT_EQ(ReadFile(outside / "victim"), "secret");
  // The link's name now holds the copied "a" in a regular file, while the victim above still reads
  // "secret".
  EXPECT_EQ(ReadFile(Path("HOLD/LINK.ZIP")), "a");
  EXPECT_FALSE(IsLink("HOLD/LINK.ZIP"));
  struct stat st;
  ASSERT_EQ(lstat(Path("HOLD/FIFO.ZIP").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // The exact listing also shows that the refused copies left neither NEW.ZIP nor a scratch file.
  EXPECT_EQ(test::ListDir(Path("HOLD")), (std::vector<std::string>{"FIFO.ZIP", "LINK.ZIP"}));
}

TEST_F(CommandTest, EveryCommandChangeIsCounted) {
  WriteFile(Path("A.TXT"), "a");
  // Only differences are compared, so changes counted earlier do not matter. Output goes to NUL
  // here, since a redirect to a file would add its own changes to the three of the copy.
  long before = host.changes;
  RunCommand("COPY A.TXT B.TXT > NUL");  // scratch created, one write, renamed
  EXPECT_EQ(host.changes - before, 3);
  before = host.changes;
  // The limit is far above the number of changes made here, so the counting mode is on but no
  // crash is reached. VER writes an empty line, the version and another empty line, which with the
  // creation of V.TXT makes 4.
  host.settings.crashAt = 1000000;  // counting crashes: every line reaches the host on its own
  RunCommand("VER > V.TXT");        // created, three lines
  EXPECT_EQ(host.changes - before, 4);
}

}  // namespace
}  // namespace skav::platform
