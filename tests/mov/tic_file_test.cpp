// SPDX-License-Identifier: GPL-2.0-or-later
#include <sys/stat.h>

#include "mov_test_support.h"
#include "services/text.h"

namespace skav {
namespace {

using Lines = std::vector<std::string>;

// Description lines as the reader leaves them: the ones in use, in order.
Lines DescriptionInUse(const TicInfo& tic) {
  Lines lines;
  // Unused places are empty strings. A line of six blanks, which an empty LDESC line leaves, is
  // not empty and is kept.
  for (const std::string& line : tic.description)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// Runs ReadTicFile on files written into HOLD and compares the result and the log. A test calls
// Read first, then LogAndStay, which takes the reason for staying from the result Read kept in
// `last`. LogAndStay also closes the logs, so a test that goes on to another case needs Fresh or
// must open the system log again.
class TicFileTest : public test::MovTest {
 protected:
  // For tests where the content does not matter; those that check SIZE or CRC write their own
  // bytes.
  void Data(const std::string& name) { test::WriteFile(Path("HOLD/" + name), "data"); }
  // The system log, then the line the MOV loop writes for a TIC file that stays (without the
  // time since when it waits).
  Lines LogAndStay(const std::string& ticName) {
    Lines lines = FileLines("SKAV.LOG");
    // An empty reason means the TIC file can go on, and then the result is just what the reader
    // itself logged.
    if (!last.stayReason.empty())
      lines.push_back(" 02-12-94 14:05 Op=Skip " + ticName + " stays in C:\\HOLD\\: " +
                      last.stayReason);
    return lines;
  }
  // ReadTicFile, its outcome kept for LogAndStay.
  TicInfo Read(std::string_view ticName) {
    last = ReadTicFile(ticName);
    return last;
  }
  TicInfo last;
};

// One TIC file and what reading it must give. An empty `dataFile` means the TIC file stays in
// HOLD, and `systemLog` then ends with the reason.
struct TicCase {
  std::string title;
  std::string tic;      // the text of HOLD\NODEDIFF.TIC
  Lines dataFiles;      // present in HOLD
  std::string dataFile;
  std::string area;
  Lines description;
  Lines systemLog;
};

TEST_F(TicFileTest, ReadByTheRules) {
  const std::string kSkip = " 02-12-94 14:05 Op=Skip NODEDIFF.TIC stays in C:\\HOLD\\: FILE ";
  const std::string kNoFile = " 02-12-94 14:05 Op=Skip NODEDIFF.TIC stays in C:\\HOLD\\: no FILE line";
  const std::string kStaysFor = " 02-12-94 14:05 Op=Skip NODEDIFF.TIC stays in C:\\HOLD\\: ";
  const std::string kLong(100000, 'X');
  const std::string kLongLine(20000, 'X');  // three of them and more still fit 64 KB
  const std::string kStays = " 02-12-94 14:05 Op=Skip NODEDIFF.TIC stays in C:\\HOLD\\: ";
  const std::string kTooLarge = kStays + "NODEDIFF.TIC has ";
  std::string junk;
  // One line of 254 different bytes. A line feed would end the line early, and 0x1A is the DOS
  // end-of-file character, so both are left out.
  for (int c = 0; c < 256; ++c)
    if (c != '\n' && c != 0x1A) junk += static_cast<char>(c);
  // Rules the table pins down: a refused FILE line does not stop the reading, so an AREA after it
  // still counts ("LATER"). A file over 65536 bytes yields neither area nor data file. The size
  // cases are built from "File A.ZIP\r\n", which is 12 bytes, so 65524 semicolons reach the limit
  // exactly and one more passes it. A refused name is quoted in the log with at most 40
  // characters, then "...", and with "?" for control characters. The test for a TIC file's name
  // looks at the DOS alias too: A.TICK is refused as A~153.TIC.
  const TicCase cases[] = {
      {"the three lines", "Area NODELIST\r\nFile NODELIST.A45\r\nDesc Weekly nodelist\r\n",
       {"NODELIST.A45"}, "NODELIST.A45", "NODELIST", {"Desc: WEEKLY NODELIST"}, {}},
      {"data file not arrived", "Area NODELIST\r\nFile NODELIST.A45\r\nDesc Weekly nodelist\r\n",
       {}, "", "NODELIST", {"Desc: WEEKLY NODELIST"},
       {kStaysFor + "NODELIST.A45 has not arrived"}},
      {"no FILE line", "Area NODELIST\r\nDesc Weekly\r\n", {}, "", "NODELIST",
       {"Desc: WEEKLY"}, {kNoFile}},
      {"an empty TIC file", "", {}, "", "", {}, {kNoFile}},
      {"a TIC file of carriage returns", "\r\r\r\r", {}, "", "", {}, {kNoFile}},
      {"lower case, LF line ends, no end at the end",
       "area files\nfile nodelist.a45\ndesc x", {"NODELIST.A45"}, "NODELIST.A45", "FILES",
       {"Desc: X"}, {}},
      {"trailing blanks of the name are dropped", "File NODELIST.A45   \r\n", {"NODELIST.A45"},
       "NODELIST.A45", "", {}, {}},
      {"a second blank after the keyword stays in the value",
       "Area  NET\r\nFile  NODELIST.A45\r\n", {"NODELIST.A45"}, "", " NET", {},
       {kSkip + "\" NODELIST.A45\" is no DOS file name"}},
      {"keywords without their blank are other lines", "AreaNET\r\nFileNODELIST.A45\r\n",
       {"NODELIST.A45"}, "", "", {}, {kNoFile}},
      {"the last AREA and DESC count", "Area ONE\r\nDesc One\r\nArea TWO\r\nDesc Two\r\n"
       "File A.ZIP\r\n", {"A.ZIP"}, "A.ZIP", "TWO", {"Desc: TWO"}, {}},
      {"every FILE line must pass: the last counts", "File A.ZIP\r\nFile B.ZIP\r\n",
       {"A.ZIP", "B.ZIP"}, "B.ZIP", "", {}, {}},
      {"an earlier FILE line that has not arrived is the one waited for",
       "File A.ZIP\r\nFile B.ZIP\r\nArea LATER\r\n", {"B.ZIP"}, "", "LATER", {},
       {kStaysFor + "A.ZIP has not arrived"}},
      {"binary junk and long lines around the usable ones",
       junk + "\r\n" + kLongLine + "\r\nFile A.ZIP\r\n" + kLongLine + "\nArea " + kLongLine +
           "\r\n",
       {"A.ZIP"}, "A.ZIP", kLongLine, {}, {}},
      {"a FILE line of 20,000 characters", "File " + kLongLine + "\r\n", {}, "", "", {},
       {kSkip + "\"" + std::string(40, 'X') + "...\" is no DOS file name"}},
      // 254 + 2 + 100000 + 14 + 100000 + 6 + 100000 + 2 bytes
      {"lines of 100,000 characters make a file larger than a TIC file can be",
       junk + "\r\n" + kLong + "\r\nFile A.ZIP\r\n" + kLong + "\nArea " + kLong + "\r\n",
       {"A.ZIP"}, "", "", {}, {kTooLarge + "300278 bytes, more than a TIC file can have (65536)"}},
      {"a FILE line of 100,000 characters", "File " + kLong + "\r\n", {}, "", "", {},
       {kTooLarge + "100007 bytes, more than a TIC file can have (65536)"}},
      {"64 KB exactly is still a TIC file", "File A.ZIP\r\n" + std::string(65536 - 12, ';'),
       {"A.ZIP"}, "A.ZIP", "", {}, {}},
      {"a byte more is not", "File A.ZIP\r\n" + std::string(65537 - 12, ';'), {"A.ZIP"}, "", "",
       {}, {kTooLarge + "65537 bytes, more than a TIC file can have (65536)"}},
      {"control characters in the name", "File \x01\x7F" "A.ZIP\r\n", {}, "", "", {},
       {kSkip + "\"??A.ZIP\" is no DOS file name"}},
      {"an empty name", "File \r\n", {}, "", "", {}, {kSkip + "\"\" is no DOS file name"}},
      {"the TIC file names itself", "File NODEDIFF.TIC\r\n", {}, "", "", {},
       {kStays + "NODEDIFF.TIC is a TIC file"}},
      {"the TIC file names another TIC file", "File TX000002.TIC\r\n", {"TX000002.TIC"}, "", "",
       {}, {kStays + "TX000002.TIC is a TIC file"}},
      {"in any letter case, by a long name too", "Lfile tx000002.tic\r\nFile TX000002.TIC\r\n",
       {"tx000002.tic"}, "", "", {}, {kStays + "TX000002.TIC is a TIC file"}},
      {"a long name listed under an alias that is a TIC file's", "File A.TICK\r\n", {"A.TICK"},
       "", "", {}, {kStays + "A~153.TIC is a TIC file"}},
      {"a name that only begins like one", "File A.TI\r\n", {"A.TI"}, "A.TI", "", {}, {}},
  };
  for (const TicCase& c : cases) {
    SCOPED_TRACE(c.title);
    // Empties the scratch tree, so neither data files nor log lines of one case reach the next,
    // and opens the logs that LogAndStay closed.
    Fresh();
    test::WriteFile(Path("HOLD/NODEDIFF.TIC"), c.tic);
    for (const std::string& name : c.dataFiles) Data(name);
    TicInfo tic = Read("NODEDIFF.TIC");
    EXPECT_EQ(tic.dataFile, c.dataFile);
    EXPECT_EQ(tic.area, c.area);
    EXPECT_EQ(DescriptionInUse(tic), c.description);
    // Comes last in the loop because it closes the system log. For a TIC file that can go on, the
    // expected list is empty.
    EXPECT_EQ(LogAndStay("NODEDIFF.TIC"), c.systemLog);
  }
}

// A file for HOLD under its exact host name, with the bytes that its size and CRC-32 are worked
// out from.
struct NamedFile {
  std::string name;
  std::string content;
};

// Like TicCase, but with file contents that matter. `dataFile` is the DOS name, so a long host
// name is expected as its alias, such as FSXN~476.ZIP for fsxnet_weekly_nodelist.zip.
struct IntegrityCase {
  std::string title;
  std::string lines;  // after "Area NODELIST\r\n" in HOLD\NODEDIFF.TIC
  std::vector<NamedFile> files;  // present in HOLD
  std::string dataFile;
  Lines systemLog;
};

// "hello world\n": 12 bytes, CRC-32 AF083B2D. "nodelist 1349\n": 14 bytes, CRC-32 000A9AE5.
TEST_F(TicFileTest, LongNamesSizesAndCrcs) {
  const std::string kStays = " 02-12-94 14:05 Op=Skip NODEDIFF.TIC stays in C:\\HOLD\\: ";
  // Op=Check lines are logged by the reader for a SIZE or CRC value it cannot use. Such a value is
  // passed over and does not by itself hold the TIC file back, unlike the reasons that begin with
  // kStays.
  const std::string kCheck = " 02-12-94 14:05 Op=Check NODEDIFF.TIC: ";
  const std::vector<NamedFile> hello = {{"NODELIST.A45", "hello world\n"}};
  // This content is chosen for a CRC-32 that begins with zeros. It shows that "a9ae5" is accepted
  // as 000A9AE5 and that the log pads both numbers to eight digits.
  const std::vector<NamedFile> zeros = {{"NODELIST.A45", "nodelist 1349\n"}};
  // The size is compared before the CRC: "hello" against size 12 is reported for its size alone,
  // though its CRC would differ too. A bad SIZE leaves the CRC check in force, so "Size -12" with
  // "Crc 1" gives a Check line and then the reason for staying. Nothing is checked for a file that
  // has not arrived. LFILE or FULLNAME decides which file is wanted, whatever the order of the
  // lines, but a FILE line beside it must still be a plain name. The two case twins have the same
  // size, so there the alias GAME~464.ZIP shows which one was picked.
  const IntegrityCase cases[] = {
      {"size and CRC match", "File NODELIST.A45\r\nSize 12\r\nCrc AF083B2D\r\n", hello,
       "NODELIST.A45", {}},
      {"lower case keys and digits", "file nodelist.a45\nsize 12\ncrc af083b2d\n", hello,
       "NODELIST.A45", {}},
      {"CRC with leading zeros", "File NODELIST.A45\r\nCrc 000A9AE5\r\nSize 14\r\n", zeros,
       "NODELIST.A45", {}},
      {"CRC without leading zeros", "File NODELIST.A45\r\nCRC a9ae5\r\nSIZE 14\r\n", zeros,
       "NODELIST.A45", {}},
      {"CRC alone", "File NODELIST.A45\r\nCrc AF083B2D  \r\n", hello, "NODELIST.A45", {}},
      {"wrong CRC", "File NODELIST.A45\r\nSize 12\r\nCrc AF083B2E\r\n", hello, "",
       {kStays + "NODELIST.A45 has CRC-32 AF083B2D, expected AF083B2E"}},
      {"wrong CRC, leading zeros shown", "File NODELIST.A45\r\nCrc A9AE6\r\n", zeros, "",
       {kStays + "NODELIST.A45 has CRC-32 000A9AE5, expected 000A9AE6"}},
      {"wrong size", "File NODELIST.A45\r\nSize 13\r\nCrc AF083B2D\r\n", hello, "",
       {kStays + "NODELIST.A45 has size 12, expected 13"}},
      {"still arriving", "File NODELIST.A45\r\nSize 12\r\nCrc AF083B2D\r\n",
       {{"NODELIST.A45", "hello"}}, "", {kStays + "NODELIST.A45 has size 5, expected 12"}},
      {"a last line without its LF keeps its CR: the size is read all the same",
       "File NODELIST.A45\r\nSize 13\r", hello, "",
       {kStays + "NODELIST.A45 has size 12, expected 13"}},
      {"a tab after the value", "File NODELIST.A45\r\nCrc AF083B2E\t\r\n", hello, "",
       {kStays + "NODELIST.A45 has CRC-32 AF083B2D, expected AF083B2E"}},
      {"the last SIZE and CRC count", "File NODELIST.A45\r\nSize 1\r\nCrc 1\r\nSize 12\r\n"
       "Crc AF083B2D\r\n", hello, "NODELIST.A45", {}},
      {"not arrived: nothing checked", "File NODELIST.A45\r\nSize X\r\nCrc 1\r\n", {}, "",
       {kStays + "NODELIST.A45 has not arrived"}},
      {"CRC no hexadecimal number", "File NODELIST.A45\r\nSize 12\r\nCrc AF08-3B2D\r\n", hello,
       "NODELIST.A45", {kCheck + "CRC \"AF08-3B2D\" is no CRC-32, not checked"}},
      {"CRC of nine digits", "File NODELIST.A45\r\nCrc 0AF083B2D\r\n", hello, "NODELIST.A45",
       {kCheck + "CRC \"0AF083B2D\" is no CRC-32, not checked"}},
      {"CRC empty", "File NODELIST.A45\r\nCrc \r\n", hello, "NODELIST.A45",
       {kCheck + "CRC \"\" is no CRC-32, not checked"}},
      {"size negative, the CRC still checked", "File NODELIST.A45\r\nSize -12\r\nCrc 1\r\n",
       hello, "",
       {kCheck + "SIZE \"-12\" is no size in bytes, not checked",
        kStays + "NODELIST.A45 has CRC-32 AF083B2D, expected 00000001"}},
      {"size no number", "File NODELIST.A45\r\nSize 12 bytes\r\n", hello, "NODELIST.A45",
       {kCheck + "SIZE \"12 BYTES\" is no size in bytes, not checked"}},
      {"size beyond any file", "File NODELIST.A45\r\nSize 99999999999999999999\r\n", hello,
       "NODELIST.A45", {kCheck + "SIZE \"99999999999999999999\" is no size in bytes, not checked"}},
      {"a long name in FILE", "File fsxnet_weekly_nodelist.zip\r\nSize 12\r\n",
       {{"fsxnet_weekly_nodelist.zip", "hello world\n"}}, "FSXN~476.ZIP", {}},
      {"LFILE names the data file, FILE its 8.3 name",
       "File FSXNET.Z12\r\nLfile fsxnet_weekly_nodelist.zip\r\nCrc AF083B2D\r\n",
       {{"fsxnet_weekly_nodelist.zip", "hello world\n"}}, "FSXN~476.ZIP", {}},
      {"LFILE before FILE", "Lfile DUPE.ZIP.1\r\nFile DUPE.ZIP\r\n",
       {{"DUPE.ZIP.1", "hello world\n"}}, "DUPE~431.1", {}},
      {"FULLNAME", "File FSXNET.Z12\r\nFullname fsxNet Weekly.zip\r\n",
       {{"fsxNet Weekly.zip", "x"}}, "FSXN~920.ZIP", {}},
      {"the long name has not arrived, the 8.3 name has",
       "File FSXNET.Z12\r\nLfile fsxnet_weekly_nodelist.zip\r\n", {{"FSXNET.Z12", "x"}}, "",
       {kStays + "fsxnet_weekly_nodelist.zip has not arrived"}},
      {"the size of the case twin named", "Lfile games.zip\r\nSize 5\r\n",
       {{"GAMES.ZIP", "upper"}, {"games.zip", "lower"}}, "GAME~464.ZIP", {}},
      {"a wrong size of a long name", "Lfile games.zip\r\nSize 4\r\n",
       {{"games.zip", "lower"}}, "", {kStays + "GAMES.ZIP has size 5, expected 4"}},
      {"LFILE with a path", "File X.ZIP\r\nLfile ../x.zip\r\n", {{"X.ZIP", "x"}}, "",
       {kStays + "LFILE \"../x.zip\" is no DOS file name"}},
      {"FULLNAME with a drive", "Fullname C:x.zip\r\n", {}, "",
       {kStays + "FULLNAME \"C:x.zip\" is no DOS file name"}},
      {"FILE with a path beside a long name", "File ..\\X.ZIP\r\nLfile x.zip\r\n",
       {{"x.zip", "x"}}, "", {kStays + "FILE \"..\\X.ZIP\" is no DOS file name"}},
  };
  for (const IntegrityCase& c : cases) {
    SCOPED_TRACE(c.title);
    Fresh();
    // The AREA line is the same in each case, so the table holds just the lines under test.
    test::WriteFile(Path("HOLD/NODEDIFF.TIC"), "Area NODELIST\r\n" + c.lines);
    // Host names are used as they stand, so GAMES.ZIP and games.zip lie side by side as two files.
    for (const NamedFile& file : c.files) test::WriteFile(Path("HOLD/" + file.name), file.content);
    EXPECT_EQ(Read("NODEDIFF.TIC").dataFile, c.dataFile);
    EXPECT_EQ(LogAndStay("NODEDIFF.TIC"), c.systemLog);
  }
}

// A data file that is no regular file is never read for its CRC-32: a link could leak another
// file, a FIFO would hang the run.
// A link or FIFO named as the data file is never read, and never counts as arrived, with or
// without a CRC line to check (else the TIC file would go on without its data).
TEST_F(TicFileTest, DataFileThatIsALinkOrAFifoIsNotRead) {
  // The link's target holds the very bytes whose CRC-32 the first case names. If the link were
  // followed, the check would pass and A.ZIP would be accepted, so the test would notice.
  test::WriteFile(Path("SECRET"), "hello world\n");
  std::filesystem::create_symlink(Path("SECRET"), Path("HOLD/A.ZIP"));
  // Opening a FIFO for reading waits for a writer, and none comes here. A reader that opened it
  // the plain way would hang the test rather than fail it.
  ASSERT_EQ(mkfifo(Path("HOLD/B.ZIP").c_str(), 0644), 0);
  const struct {
    const char* text;
    // The name as the log shows it: the long name in its own letter case when an LFILE line gives
    // one, though the FIFO itself is B.ZIP.
    const char* named;
  } cases[] = {
      {"File A.ZIP\r\nCrc AF083B2D\r\n", "A.ZIP"},
      {"File A.ZIP\r\n", "A.ZIP"},
      {"File B.ZIP\r\n", "B.ZIP"},
      {"File B.ZIP\r\nLfile b.zip\r\n", "b.zip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The log is emptied and opened again by hand, because LogAndStay closed it after the case
    // before. Fresh would do this too, but it would also remove the link and the FIFO that the
    // cases share.
    platform::Close(ctx.systemLog);
    test::WriteFile(Path("SKAV.LOG"), "");
    ASSERT_EQ(platform::CodeOf(platform::OpenForAppending(ctx.systemLog, "C:\\SKAV.LOG")), platform::kOk);
    test::WriteFile(Path("HOLD/A.TIC"), c.text);
    EXPECT_EQ(Read("A.TIC").dataFile, "");
    EXPECT_EQ(LogAndStay("A.TIC"),
              Lines{std::string(" 02-12-94 14:05 Op=Skip A.TIC stays in C:\\HOLD\\: ") + c.named +
                    " is not a regular file"});
  }
}

// A FILE value must be a bare name. The files are put in place so that a reader which followed a
// path would find something and not just report a missing file. The reason must be the name
// itself, not "has not arrived".
TEST_F(TicFileTest, NamesWithADriveOrAPathAreNeverFollowed) {
  // Each of these names a file that exists, outside HOLD_DIR or below it.
  test::WriteFile(Path("SKAV.CFG"), "the configuration");
  test::WriteFile(Path("X.ZIP"), "outside");
  test::MakeDirs(Path("HOLD/SUB"));
  test::WriteFile(Path("HOLD/SUB/X.ZIP"), "below");
  // Covers parent directories with both kinds of slash, a drive with and without a root, an
  // absolute host path, and a directory below HOLD. "X..ZIP" has no path at all, but two dots in a
  // row are refused too.
  const std::string names[] = {"..\\..\\SKAV.CFG", "..\\SKAV.CFG", "C:\\X.ZIP", "C:X.ZIP",
                               "/etc/passwd", "SUB\\X.ZIP", "SUB/X.ZIP", "..", "X..ZIP"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // Starts each name with an empty, open log, as LogAndStay closed it after the name before.
    platform::Close(ctx.systemLog);
    test::WriteFile(Path("SKAV.LOG"), "");
    ASSERT_EQ(platform::CodeOf(platform::OpenForAppending(ctx.systemLog, "C:\\SKAV.LOG")), platform::kOk);
    test::WriteFile(Path("HOLD/BAD.TIC"), "Area EVIL\r\nFile " + name + "\r\n");
    EXPECT_EQ(Read("BAD.TIC").dataFile, "");
    EXPECT_EQ(LogAndStay("BAD.TIC"),
              Lines{" 02-12-94 14:05 Op=Skip BAD.TIC stays in C:\\HOLD\\: FILE \"" +
                    UpperCase(name) + "\" is no DOS file name"});
  }
}

// Long host names are plain names too; what a path, a wildcard, a redirection or a control
// character would need never is.
TEST_F(TicFileTest, PlainFileNames) {
  // The edges of what is accepted: 255 characters, a blank inside, a dot at the end, several
  // single dots, and bytes above 0x7F such as the two that make up the accented letter in UTF-8.
  for (const std::string& name : Lines{"NODELIST.A45", "README", "$A~1.Z_P", "A.B.C", "TOOLONGNAME.ZIP", "A.ZIPX", "A B.ZIP", "A.",
        "fsxnet_weekly_nodelist.zip", "DUPE.ZIP.1", "caf\xC3\xA9.zip", std::string(255, 'N')})
    EXPECT_TRUE(IsPlainFileName(name)) << name;
  // Each of these differs little from an accepted name: a dot or blank in front instead of inside,
  // two dots in a row instead of one, 256 characters instead of 255.
  for (const std::string& name : Lines{"", ".ZIP", ".skav-copy.tmp", " A.ZIP", "A\\B", "A/B", "A:B", "..", "A..B", "A*.ZIP",
        "A?.ZIP", "A>B", "A<B", "A|B", "A\"B", "A\tB", "A\x7F", std::string(256, 'N')})
    EXPECT_FALSE(IsPlainFileName(name)) << name;
}

TEST_F(TicFileTest, EachTicFileStartsClean) {
  Data("A.ZIP");
  Data("B.ZIP");
  test::WriteFile(Path("HOLD/A.TIC"), "Area FILES\r\nFile A.ZIP\r\nDesc About A\r\n");
  // B.TIC has no AREA and no DESC line, so anything left over from reading A.TIC would show up in
  // these two fields.
  test::WriteFile(Path("HOLD/B.TIC"), "File B.ZIP\r\n");
  EXPECT_EQ(Read("A.TIC").area, "FILES");
  TicInfo b = Read("B.TIC");
  EXPECT_EQ(b.dataFile, "B.ZIP");
  EXPECT_EQ(b.area, "");
  EXPECT_EQ(DescriptionInUse(b), Lines{});
}

TEST_F(TicFileTest, UnreadableTicFileYieldsNoDataFile) {
  Data("A.ZIP");
  // No such file exists, so this read has nothing to open; the next one meets a directory under a
  // TIC file's name.
  EXPECT_EQ(Read("GONE.TIC").dataFile, "");
  test::MakeDirs(Path("HOLD/DIR.TIC"));
  EXPECT_EQ(Read("DIR.TIC").dataFile, "");
  test::WriteFile(Path("HOLD/A.TIC"), "File SUBDIR\r\n");  // a directory is no data file
  test::MakeDirs(Path("HOLD/SUBDIR"));
  EXPECT_EQ(Read("A.TIC").dataFile, "");
  // Reads the log directly and not through LogAndStay: the reader itself must write nothing in
  // these three cases, whatever reason it gives back.
  EXPECT_EQ(FileLines("SKAV.LOG"), Lines{});
}

// A text of `length` characters with blanks at the given columns (from 1); the other characters
// run through the alphabet so that every piece can be told apart.
std::string Text(size_t length, std::initializer_list<size_t> blanks = {}) {
  // The alphabet starts again every 26 characters, so the 66th is "N", as 65 % 26 = 13. The
  // columns in `blanks` must lie between 1 and `length`, since they are used as indexes without a
  // check.
  std::string text;
  for (size_t i = 0; i < length; ++i) text += static_cast<char>('A' + i % 26);
  for (size_t column : blanks) text[column - 1] = ' ';
  return text;
}

// Characters `from` to `to` (columns from 1) of a text.
std::string Columns(const std::string& text, size_t from, size_t to) {
  // Both ends are included: columns 61 to 119 are 119 - 61 + 1 = 59 characters. `from` must be at
  // least 1.
  return text.substr(from - 1, to - from + 1);
}

// A line holds 65 characters of text after a prefix of six, "Desc: " on the first line and blanks
// on the others. For t150 the last blank that fits is at 60, so columns 1 to 59 make the first
// line and the blank is dropped. The rest starts at 61, where the blank at 120 ends the second
// line, and 121 to 150 make the third.
TEST(BreakDescription, Examples) {
  const std::string six(6, ' ');
  const std::string t150 = Text(150, {60, 120});
  const std::string t66 = Text(66, {60});
  // A blank right after 65 characters is still a place to break. Columns 1 to 65 stay whole, the
  // blank goes, and the empty rest makes a line of six blanks.
  const std::string t66end = Text(66, {66});
  const std::string t66none = Text(66);
  const std::string t700none = Text(700);
  std::string elevenWords;
  // Words of 60 letters, of which two do not fit on one line. Each takes a line of its own, and
  // the eleventh has no place left.
  for (int i = 0; i < 11; ++i) elevenWords += (i ? " " : "") + std::string(60, char('A' + i));
  Lines tenWords = {"Desc: " + std::string(60, 'A')};
  for (int i = 1; i < 10; ++i) tenWords.push_back(six + std::string(60, char('A' + i)));
  Lines tenPieces;
  for (int i = 0; i < 10; ++i)
    tenPieces.push_back((i ? six : "Desc: ") + Columns(t700none, 65 * i + 1, 65 * i + 65));
  const struct {
    std::string title;
    std::string text;
    Lines lines;
  } cases[] = {
      {"150 characters, blanks at 60 and 120", t150,
       {"Desc: " + Columns(t150, 1, 59), six + Columns(t150, 61, 119),
        six + Columns(t150, 121, 150)}},
      {"exactly 65 characters", Text(65, {10}), {"Desc: " + Text(65, {10})}},
      {"66 characters break at the last blank", t66,
       {"Desc: " + Columns(t66, 1, 59), six + Columns(t66, 61, 66)}},
      {"66 characters with the blank at 66", t66end, {"Desc: " + Columns(t66end, 1, 65), six}},
      {"no blank to break at: cut hard at 65", t66none,
       {"Desc: " + Columns(t66none, 1, 65), six + "N"}},
      {"more than ten lines lose their end", elevenWords, tenWords},
      {"700 characters without a blank", t700none, tenPieces},
      {"empty", "", {"Desc: "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    DescriptionText got = BreakDescription(c.text);
    Lines expected = c.lines;
    // The function returns a fixed number of places, the unused ones empty, so the expected list
    // is filled up with empty strings to the same length.
    expected.resize(kDescriptionLines);
    EXPECT_EQ(Lines(got.begin(), got.end()), expected);
  }
}

// LDESC lines are the description when there are any: each starts a new line, each is broken
// as DESC is, ten lines in all.
TEST_F(TicFileTest, LongDescriptions) {
  const std::string six(6, ' ');
  const std::string t150 = Text(150, {60, 120});
  // Eight short lines fill eight of the ten places, which leaves two for what the cases put after
  // them.
  std::string eight;
  for (int i = 1; i <= 8; ++i) eight += "LDesc Line " + std::to_string(i) + "\r\n";
  Lines eightLines = {"Desc: LINE 1"};
  for (int i = 2; i <= 8; ++i) eightLines.push_back(six + "LINE " + std::to_string(i));
  Lines ten = eightLines;
  // The long ninth LDESC line breaks into three pieces, but two places are left. Its columns 121
  // to 150 are dropped, and so is the LDESC line after it.
  ten.insert(ten.end(), {six + Columns(t150, 1, 59), six + Columns(t150, 61, 119)});
  // In the first case the second line breaks after "AND IS" at 59 characters, because a blank and
  // "BROKEN" would make 66, one more than fits. An LDESC line that is empty still uses up one of
  // the ten places.
  const struct {
    std::string title;
    std::string lines;
    Lines description;
  } cases[] = {
      {"three lines, one over 65 characters",
       "Desc Short one\r\nLDesc The first line\r\nLDesc The second line is longer than "
       "sixty-five characters and is broken at its last blank\r\nldesc the third\r\n",
       {"Desc: THE FIRST LINE",
        "      THE SECOND LINE IS LONGER THAN SIXTY-FIVE CHARACTERS AND IS",
        "      BROKEN AT ITS LAST BLANK", "      THE THIRD"}},
      {"LDESC before DESC still wins", "LDesc Long\r\nDesc Short\r\n", {"Desc: LONG"}},
      {"an empty LDESC line keeps its place", "LDesc One\r\nLDesc \r\nLDesc Three\r\n",
       {"Desc: ONE", six, six + "THREE"}},
      {"more than ten lines in all: the end is dropped",
       eight + "LDesc " + t150 + "\r\nLDesc Never shown\r\n", ten},
      {"twelve short lines", eight + "LDesc Line 9\r\nLDesc Line 10\r\nLDesc Line 11\r\n"
       "LDesc Line 12\r\n", [&] {
         Lines lines = eightLines;
         lines.insert(lines.end(), {six + "LINE 9", six + "LINE 10"});
         return lines;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    Fresh();
    Data("A.ZIP");
    // The FILE line comes first and its data file is there, so the TIC file passes and the
    // description is the one thing that varies.
    test::WriteFile(Path("HOLD/A.TIC"), "File A.ZIP\r\n" + c.lines);
    TicInfo tic = Read("A.TIC");
    EXPECT_EQ(tic.dataFile, "A.ZIP");
    EXPECT_EQ(DescriptionInUse(tic), c.description);
  }
}

TEST_F(TicFileTest, DescriptionOfTenThousandCharacters) {
  Data("A.ZIP");
  // The TIC file is about 10,000 bytes, well within the 65536 it may have, so the length of the
  // description and not of the file is what is tested.
  test::WriteFile(Path("HOLD/A.TIC"), "File A.ZIP\r\nDesc " + Text(10000, {3000, 7000}) + "\r\n");
  TicInfo tic = Read("A.TIC");
  EXPECT_EQ(tic.dataFile, "A.ZIP");
  Lines lines = DescriptionInUse(tic);
  ASSERT_EQ(lines.size(), 10u);
  // Ten lines take the first 650 characters, and the first blank is not before column 3000. So
  // each line is cut hard at 65, which with the prefix of six makes 71.
  for (const std::string& line : lines) EXPECT_EQ(line.size(), 71u);
}

}  // namespace
}  // namespace skav
