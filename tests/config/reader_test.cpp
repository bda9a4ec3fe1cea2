// SPDX-License-Identifier: GPL-2.0-or-later
#include <map>

#include "config/config.h"
#include "support/fresh_run.h"
#include "support/run_state.h"

namespace skav {
namespace {

using test::WriteFile;

// Checks how ReadSettings turns configuration lines into settings, together with the command-line
// switches that override them. Read writes T.CFG, opens it and has it read under a given command
// tail. Described then flattens the result into a map of text, so that a table row can compare a
// few settings by name and a test can compare whole states. Settings and switches are shared state
// behind test::Settings() and test::Switches(), and Read renews them, so results must be checked
// or copied before the next Read.
class ReaderTest : public test::RunStateTest {
 protected:
  void SetUp() override {
    RunStateTest::SetUp();
    // The fixed clock makes the date put in for -SUBDATE predictable: 02-14-1994 appears as
    // 02-14-94 in the UPLD_FILE rows.
    InitWith({"SKAV_CLOCK=02-14-1994 10:00:00"});
  }
  // Reads `content` as the configuration file, for the command tail `tail`.
  void Read(const std::string& tail, const std::string& content) {
    // FreshRun comes before the assignments, so that they still hold when ReadSettings runs. The
    // switches must be in place by then because ReadSettings applies them while it builds the
    // settings: with DUP, -oD:\IN takes the place of the SATELITE_IN value.
    test::FreshRun();
    test::Switches() = ParseCommandLine(tail);
    // A known layout that no configuration line may change: the DOS=M30 row expects M62 to be
    // still there.
    test::Settings().DirLayout = "M62";
    WriteFile(Path("T.CFG"), content);
    platform::TextFile file;
    // A failed ASSERT_EQ returns from Read, which has to be void for it; the calling test itself
    // goes on.
    ASSERT_EQ(platform::CodeOf(platform::OpenForReading(file, "T.CFG")), platform::kOk);
    ASSERT_EQ(CodeOf(ReadSettings(file)), platform::kOk);
  }
};

// Every setting as text, by its name.
std::map<std::string, std::string> Described(const RunSettings& s) {
  // std::to_string writes a floating-point BBS_RUN with six decimals, so 1.5 becomes 1.500000 and
  // the rows must spell it that way. A setting left out of this map takes no part when whole
  // states are compared.
  return {
      {"BBS_NAME", s.BBS_NAME},
      {"SATELITE_IN", s.SATELITE_IN},
      {"HOLD_DIR", s.HOLD_DIR},
      {"TOSS_DIR", s.TOSS_DIR},
      {"SAFE_DIR", s.SAFE_DIR},
      {"INDEX_DIR", s.INDEX_DIR},
      {"LOG_DIR", s.LOG_DIR},
      {"SEM_DIR", s.SEM_DIR},
      {"UNK_DIR", s.UNK_DIR},
      {"UPLD_FILE", s.UPLD_FILE},
      {"LOG_SIZE", std::to_string(s.LOG_SIZE)},
      {"START_BBS", s.START_BBS},
      {"BBS_RUN", std::to_string(s.BBS_RUN)},
      {"REC_ALL", s.REC_ALL ? "on" : "off"},
      {"SETTLE_TIME", std::to_string(s.SETTLE_TIME)},
      {"TIC_WAIT", std::to_string(s.TIC_WAIT)},
      {"IndexFile", s.IndexFile},
      {"SystemLogPath", s.SystemLogPath},
      {"MovLogPath", s.MovLogPath},
      {"UploadLogPath", s.UploadLogPath},
      {"DirLayout", s.DirLayout},
  };
}

// Ends each line with CR LF, the last one too. An empty list gives an empty file, which the rows
// with {} use to see the defaults.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

TEST_F(ReaderTest, LinesAndSwitches) {
  // 24 characters and 56 dots make 80. The row expects the first 70, which is the text and 46
  // dots.
  const std::string name80 = "An Eighty Character Name" + std::string(56, '.');
  // What -o and -t replace depends on the command: -o means SATELITE_IN for DUP but HOLD_DIR for
  // MOV, -t means HOLD_DIR for DUP but TOSS_DIR for MOV. A HOLD_DIR without a line of its own is
  // completed from its switch, else from TOSS_DIR, else it becomes a lone backslash. So MOV
  // -oD:\FROM with TOSS_DIR=C:\T gives D:\FROM\, while plain DUP with TOSS_DIR=C:\TOSS gives
  // C:\TOSS\.
  const struct {
    // An empty switch value still replaces: in "-o C:\IN" the blank ends the value, so SATELITE_IN
    // becomes empty and then gets its backslash.
    const char* tail;
    // Numbers differ in how unusable text is treated: LOG_SIZE falls to 0 for abc and -20, while
    // SETTLE_TIME keeps its 10 and TIC_WAIT its 48. Blanks inside a number drop out, so "1 000
    // lines" gives 1000, and 1E300 is capped at 9007199254740992, which is 2 to the power of 53.
    std::vector<std::string> lines;
    std::map<std::string, std::string> expected;  // the settings to compare
  } cases[] = {
      {"DUP", {"hold_dir = c:\\bbs\\hold"}, {{"HOLD_DIR", "C:\\BBS\\HOLD\\"}}},
      {"DUP", {"Hold_Dir = c:\\hold"}, {{"HOLD_DIR", "C:\\HOLD\\"}}},
      {"DUP", {"   ; HOLD_DIR=C:\\X"}, {{"HOLD_DIR", "\\"}}},  // a comment: no hold directory
      {"DUP", {"BBS_NAME= The Old Mill BBS   "}, {{"BBS_NAME", " The Old Mill BBS"}}},
      {"DUP", {"bbs_name = The  Mill"}, {{"BBS_NAME", " The  Mill"}}},
      {"DUP", {"BBS_NAME=" + name80}, {{"BBS_NAME", name80.substr(0, 70)}}},
      {"DUP", {"HOLD_DIR="}, {{"HOLD_DIR", "\\"}}},
      {"DUP", {"XHOLD_DIR=C:\\H"}, {{"HOLD_DIR", "C:\\H\\"}}},
      {"DUP", {"HOLD_DIR=C:\\REC_ALL\\"}, {{"HOLD_DIR", "C:\\REC_ALL\\"}, {"REC_ALL", "on"}}},
      {"DUP", {"HOLD_DIR=C:\\MY DIR"}, {{"HOLD_DIR", "C:\\MYDIR\\"}}},  // every blank goes
      {"DUP", {"UPLD_FILE=C:\\BBS\\-SUBDATE.LOG"}, {{"UPLD_FILE", "C:\\BBS\\02-14-94.LOG"}}},
      {"DUP", {"upld_file=c:\\up-subdate"}, {{"UPLD_FILE", "C:\\UP02-14-94"}}},
      {"DUP", {"UPLD_FILE=C:\\UP\\-SUBDAT.LST"}, {{"UPLD_FILE", "C:\\UP\\-SUBDAT.LST"}}},
      // switches replace only the keys that are present
      {"DUP -oD:\\IN", {"HOLD_DIR=C:\\H"}, {{"SATELITE_IN", ""}, {"HOLD_DIR", "C:\\H\\"}}},
      {"DUP -oD:\\IN", {"SATELITE_IN=C:\\IN"}, {{"SATELITE_IN", "D:\\IN\\"}}},
      {"MOV -oD:\\IN", {"SATELITE_IN=C:\\IN", "HOLD_DIR=C:\\H"},
       {{"SATELITE_IN", "C:\\IN\\"}, {"HOLD_DIR", "D:\\IN\\"}}},
      {"DUP5 -o C:\\IN", {"SATELITE_IN=C:\\SAT"}, {{"SATELITE_IN", "\\"}}},  // empty value
      {"MOV -tD:\\OUT", {"HOLD_DIR=C:\\H", "TOSS_DIR=C:\\T"},
       {{"TOSS_DIR", "D:\\OUT\\"}, {"HOLD_DIR", "C:\\H\\"}}},
      {"DUP -tD:\\OUT", {"HOLD_DIR=C:\\H", "TOSS_DIR=C:\\T"},
       {{"TOSS_DIR", "C:\\T\\"}, {"HOLD_DIR", "D:\\OUT\\"}}},
      {"DUP -sD:\\S", {"SAFE_DIR=C:\\S"}, {{"SAFE_DIR", "D:\\S\\"}}},
      {"MOV -sD:\\S\\", {"SAFE_DIR=C:\\S"}, {{"SAFE_DIR", "D:\\S\\"}}},
      {"MOV -sD:\\S\\", {}, {{"SAFE_DIR", ""}}},
      // completion of HOLD_DIR
      {"DUP", {"TOSS_DIR=C:\\TOSS"}, {{"HOLD_DIR", "C:\\TOSS\\"}}},
      {"DUP", {}, {{"HOLD_DIR", "\\"}, {"TOSS_DIR", ""}}},
      {"MOV -oD:\\FROM", {"TOSS_DIR=C:\\T"}, {{"HOLD_DIR", "D:\\FROM\\"}, {"TOSS_DIR", "C:\\T\\"}}},
      {"DUP -tD:\\TO", {}, {{"HOLD_DIR", "D:\\TO\\"}}},
      {"MOV -tD:\\TO", {"TOSS_DIR=C:\\T"}, {{"HOLD_DIR", "D:\\TO\\"}, {"TOSS_DIR", "D:\\TO\\"}}},
      // derived paths
      {"DUP", {"INDEX_DIR=c:\\idx"},
       {{"INDEX_DIR", "C:\\IDX\\"}, {"IndexFile", "C:\\IDX\\SKAV.IDX"}}},
      {"DUP -xD:\\O.IDX", {"INDEX_DIR=C:\\IDX"}, {{"IndexFile", "D:\\O.IDX"}}},
      {"DUP -xD:\\O.IDX", {}, {{"INDEX_DIR", ""}, {"IndexFile", ""}}},
      {"DUP", {"LOG_DIR=C:\\A", "LOG_DIR=C:\\B\\"},
       {{"LOG_DIR", "C:\\B\\"}, {"SystemLogPath", "C:\\B\\SKAV.LOG"},
        {"MovLogPath", "C:\\B\\SMOV.LOG"}, {"UploadLogPath", "C:\\B\\UPLDMSTR.LOG"}}},
      {"MOV -lC:\\MY.LOG -mc:\\m.log", {"LOG_DIR=C:\\A", "LOG_DIR=C:\\B"},
       {{"SystemLogPath", "C:\\MY.LOG"}, {"MovLogPath", "C:\\M.LOG"},
        {"UploadLogPath", "C:\\B\\UPLDMSTR.LOG"}}},
      {"DUP -lC:\\MY.LOG", {}, {{"SystemLogPath", ""}, {"MovLogPath", ""}, {"UploadLogPath", ""}}},
      {"DUP", {"SEM_DIR=c:\\sem", "UNK_DIR="}, {{"SEM_DIR", "C:\\SEM\\"}, {"UNK_DIR", "\\"}}},
      // a host path written with "/" keeps "/" as its separator, also the one added
      {"DUP", {"TOSS_DIR=/srv/bbs/fido/toss"}, {{"TOSS_DIR", "/SRV/BBS/FIDO/TOSS/"}}},
      {"DUP", {"HOLD_DIR=/srv/hold/"}, {{"HOLD_DIR", "/SRV/HOLD/"}}},
      {"DUP", {"SAFE_DIR=C:/BBS\\SAFE"}, {{"SAFE_DIR", "C:/BBS\\SAFE\\"}}},  // both: "\\"
      {"DUP -o/srv/in", {"SATELITE_IN=C:\\IN"}, {{"SATELITE_IN", "/SRV/IN/"}}},
      {"DUP", {"LOG_DIR=/var/log/skav"},
       {{"LOG_DIR", "/VAR/LOG/SKAV/"}, {"SystemLogPath", "/VAR/LOG/SKAV/SKAV.LOG"}}},
      // numbers and texts
      {"DUP", {"LOG_SIZE=500"}, {{"LOG_SIZE", "500"}}},
      {"DUP", {}, {{"SETTLE_TIME", "10"}}},
      {"DUP", {"settle_time = 30"}, {{"SETTLE_TIME", "30"}}},
      {"MOV", {"SETTLE_TIME=0"}, {{"SETTLE_TIME", "0"}}},  // no wait
      {"DUP", {"SETTLE_TIME=ten"}, {{"SETTLE_TIME", "10"}}},  // no number: the default stays
      {"DUP", {"SETTLE_TIME=-5"}, {{"SETTLE_TIME", "10"}}},
      {"DUP", {"SETTLE_TIME="}, {{"SETTLE_TIME", "10"}}},
      {"MOV", {}, {{"TIC_WAIT", "48"}}},
      {"MOV", {"tic_wait = 12"}, {{"TIC_WAIT", "12"}}},
      {"MOV", {"TIC_WAIT=0"}, {{"TIC_WAIT", "0"}}},  // never an alarm
      {"MOV", {"TIC_WAIT=two days"}, {{"TIC_WAIT", "48"}}},  // no number: the default stays
      {"DUP", {"LOG_SIZE=abc"}, {{"LOG_SIZE", "0"}}},
      {"DUP", {"Log Size = 1 000"}, {{"LOG_SIZE", "0"}}},  // the key holds no "LOG_SIZE="
      {"DUP", {"LOG_SIZE = 1 000 lines"}, {{"LOG_SIZE", "1000"}}},
      {"DUP", {"LOG_SIZE=2.5"}, {{"LOG_SIZE", "2"}}},
      {"DUP", {"LOG_SIZE=-20"}, {{"LOG_SIZE", "0"}}},  // never a negative culling length
      {"DUP", {"LOG_SIZE=1E300"}, {{"LOG_SIZE", "9007199254740992"}}},
      {"DUP", {"START_BBS=22:00", "BBS_RUN=1.5"},
       {{"START_BBS", "22:00"}, {"BBS_RUN", "1.500000"}}},
      {"DUP", {"BBS_RUN=x"}, {{"BBS_RUN", "0.000000"}}},
      {"DUP", {"rec_all"}, {{"REC_ALL", "on"}}},
      {"DUP", {"REC_ALL=NO"}, {{"REC_ALL", "on"}}},  // the text alone counts
      // keys that have no effect
      {"DUP", {"DOS=M30", "VERIFY", "VERIFY=YES"}, {{"DirLayout", "M62"}}},
  };
  for (const auto& c : cases) {
    Read(c.tail, Joined(c.lines));
    // Not const, since operator[] below needs a mutable map. It yields an empty string for a name
    // that Described lacks, so the names in a row must be spelled as they are there.
    std::map<std::string, std::string> actual = Described(test::Settings());
    for (const auto& [name, value] : c.expected)
      EXPECT_EQ(actual[name], value) << name << " after " << c.tail << " / "
                                     << (c.lines.empty() ? "" : c.lines[0]);
  }
}

// Lines without effect, added to a working file, must leave the described settings as they were.
// They come last because a later line wins: if "; LOG_SIZE=99" were taken as a setting, it would
// replace the 10 of the base.
TEST_F(ReaderTest, LinesWithoutEffect) {
  const std::vector<std::string> base = {"HOLD_DIR=C:\\H", "LOG_DIR=C:\\L", "LOG_SIZE=10"};
  Read("DUP", Joined(base));
  // Kept as text, since each later Read renews the settings it came from.
  std::map<std::string, std::string> plain = Described(test::Settings());
  const std::vector<std::string> extra[] = {
      {"", "   ", "; LOG_SIZE=99", "UNKNOWN=1", "just words", "DOS=M30", "VERIFY"},
      {"SEARCH_IN=C:\\X", "=", "==", "\x01\x02\xff\xfe"},
  };
  for (const auto& lines : extra) {
    std::vector<std::string> all = base;
    all.insert(all.end(), lines.begin(), lines.end());
    Read("DUP", Joined(all));
    EXPECT_EQ(Described(test::Settings()), plain);
  }
}

// SetsNothing tells whether a line is worth reporting, not whether it changes a setting: DOS=M30
// and VERIFY have no effect and still give false, because their keys are known.
TEST_F(ReaderTest, LinesThatSetNothing) {
  const struct {
    const char* line;
    bool setsNothing;
  } cases[] = {
      {"SATELLITE_IN=C:\\FIDO\\IN", true},  // misspelt
      {"  Hold Dir = C:\\H", true},           // the blank stays in the key
      {"just words", true},
      {"=", true},
      {"\x01\x02\xff", true},
      {"", false},
      {"     ", false},
      {"  ; SATELLITE_IN=C:\\IN", false},  // a comment
      {"hold_dir = c:\\h", false},
      {"XHOLD_DIR=C:\\H", false},  // a key anywhere in the line sets it
      {"rec_all", false},
      {"Settle_Time = 30", false},
      {"Search_In = C:\\X", false},  // read by the inbound search
      {"XSEARCH_IN=C:\\X", true},    // which looks only at the start of the line
      {"DOS=M30", false},             // read and left alone
      {"VERIFY", false},
  };
  for (const auto& c : cases) EXPECT_EQ(SetsNothing(c.line), c.setsNothing) << c.line;

  // ReadSettings numbers every line from 1 and keeps the text without its outer blanks.
  WriteFile(Path("T.CFG"),
            "; mine\r\nHOLD_DIR=C:\\H\r\n\r\n  SATELLITE_IN=C:\\IN  \r\nREC ALL\r\n");
  // Opened by hand, since Read does not pass the optional list in which ReadSettings collects the
  // idle lines.
  platform::TextFile file;
  ASSERT_EQ(platform::CodeOf(platform::OpenForReading(file, "T.CFG")), platform::kOk);
  std::vector<IdleLine> idle;
  ASSERT_EQ(CodeOf(ReadSettings(file, &idle)), platform::kOk);
  // Ends the test if the count is off, as idle[0] and idle[1] could then reach past the end. The
  // comment, the HOLD_DIR line and the empty line are not listed but still count, which gives the
  // two idle lines the numbers 4 and 5.
  ASSERT_EQ(idle.size(), 2u);
  EXPECT_EQ(idle[0].number, 4);
  EXPECT_EQ(idle[0].text, "SATELLITE_IN=C:\\IN");
  EXPECT_EQ(idle[1].number, 5);
  EXPECT_EQ(idle[1].text, "REC ALL");
  EXPECT_EQ(test::Settings().HOLD_DIR, "C:\\H\\");
}

TEST_F(ReaderTest, FilesOfAnyShape) {
  const std::string lf = "HOLD_DIR=C:\\H\nLOG_SIZE=7\n";
  const struct {
    // A std::string, because the junk row begins with a NUL byte. Its length of 9 is given there,
    // as a plain literal would end at that byte.
    std::string content;
    // Null stands for the value of 100000 letters, which the loop builds itself and expects uncut,
    // with the backslash added.
    const char* hold;
  } cases[] = {
      {lf, "C:\\H\\"},                                          // LF only
      {"HOLD_DIR=C:\\H", "C:\\H\\"},                            // no last line end
      {std::string(100000, 'x') + "\r\n" + lf, "C:\\H\\"},      // a very long line
      {"HOLD_DIR=" + std::string(100000, 'A'), nullptr},         // a very long value
      {std::string("\0\x1b[2J\xff\r\r\n", 9) + lf, "C:\\H\\"},  // binary junk
      {"; only\r\n;comments", "\\"},
      {"", "\\"},
      {lf + "\x1A" + "HOLD_DIR=C:\\AFTER", "C:\\H\\"},          // Ctrl-Z ends the file
  };
  for (const auto& c : cases) {
    Read("DUP", c.content);
    if (c.hold)
      EXPECT_EQ(test::Settings().HOLD_DIR, c.hold);
    else
      EXPECT_EQ(test::Settings().HOLD_DIR, std::string(100000, 'A') + "\\");
  }
}

TEST_F(ReaderTest, ReadingStartsAfresh) {
  Read("DUP", "HOLD_DIR=C:\\FIRST\r\nREC_ALL\r\nLOG_SIZE=9\r\n");
  Read("DUP", "TOSS_DIR=C:\\T\r\n");
  EXPECT_EQ(test::Settings().HOLD_DIR, "C:\\T\\");
  EXPECT_FALSE(test::Settings().REC_ALL);
  EXPECT_EQ(test::Settings().LOG_SIZE, 0);
  // Read sets the switches and the layout after FreshRun, so these two checks show that
  // ReadSettings leaves both alone.
  EXPECT_EQ(test::Switches().text, "DUP");
  EXPECT_EQ(test::Settings().DirLayout, "M62");
}

}  // namespace
}  // namespace skav
