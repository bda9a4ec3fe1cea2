// SPDX-License-Identifier: GPL-2.0-or-later
// DUP runs without a destination to move to, with a file specification, and over an empty
// inbound directory.
#include <algorithm>

#include "support/bbs.h"

namespace skav {
namespace {

using test::ScreenLines;

// The size 5 and the time 02-11-94 08:00 must stay equal to what WriteNewAndDuplicate gives
// DUPE.ZIP, whose content "dupe!" is five bytes long; otherwise the file no longer matches its
// record.
const std::string kDupeRecord =
    "DUPE.ZIP                 5 02-11-94  08:00   New  Friday     02-11-94  08:30:00";

void WriteNewAndDuplicate(const test::Bbs& bbs) {
  bbs.WriteFile("BBS/IN/NEW.ZIP", "new");
  bbs.WriteFile("BBS/IN/DUPE.ZIP", "dupe!");
  test::SetTime(bbs.Host("BBS/IN/DUPE.ZIP"), "02-11-1994 08:00");
  test::SetTime(bbs.Host("BBS/IN/NEW.ZIP"), "02-11-1994 09:00");
  bbs.WriteConfig({kDupeRecord}, "BBS/IDX/SKAV.IDX");
}

// True when `block` stands in `lines` as consecutive lines.
bool HasBlock(const std::vector<std::string>& lines, const std::vector<std::string>& block) {
  // Lines must match whole, in order and with nothing between them, so a block also proves that no
  // extra line crept in. An empty block would match any non-empty output.
  return std::search(lines.begin(), lines.end(), block.begin(), block.end()) != lines.end();
}

// In every case the duplicate is still deleted and NEW.ZIP still recorded, yet NEW.ZIP stays
// inbound, even where the screen announces a copy or a move. The directory listings therefore
// matter as much as the messages.
TEST(DupCases, NothingMovesWithoutAHoldOrTossDirectory) {
  struct Case {
    const char* what;
    std::vector<std::string> config;  // replaces lines of the default configuration
    std::string newFileLine;
    // The blanks belong to the index record's column. The value also sets the expected count of
    // stopped overwrites: "  Saf  " compares true and gives 1, the others give 0.
    std::string kind;
  };
  const Case cases[] = {
      {"no hold and no toss directory",
       {"", "", "", ""},
       "NEW.ZIP       + Copying file to \\NEW.ZIP",
       "  New  "},
      {"the hold directory is the inbound one",
       {"HOLD_DIR=C:\\BBS\\IN\\"},
       "NEW.ZIP       ! Stopped Overwrite of C:\\BBS\\IN\\NEW.ZIP",
       "  Saf  "},
      {"the toss directory is the inbound one",
       {"TOSS_DIR=C:\\BBS\\IN\\"},
       "NEW.ZIP       + Moving file to C:\\BBS\\HOLD\\NEW.ZIP",
       "  New  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::Bbs bbs;
    std::vector<std::string> config = bbs.DefaultConfig();
    // Four entries mean that both directory lines are blanked; the entries themselves are not
    // read. A single entry replaces just the line its prefix names, and the other directory keeps
    // its default.
    if (c.config.size() == 4) {
      config[2] = "";  // no HOLD_DIR= line
      config[3] = "";  // no TOSS_DIR= line
    } else {
      config[c.config[0].starts_with("HOLD") ? 2 : 3] = c.config[0];
    }
    bbs.WriteConfig(config);
    WriteNewAndDuplicate(bbs);
    test::RunResult r = bbs.Run({"DUP"});
    ASSERT_EQ(r.status, 0) << r.output;

    std::vector<std::string> output = ScreenLines(r.output);
    // DUPE.ZIP, an hour older than NEW.ZIP, has to come directly before it.
    EXPECT_TRUE(
        HasBlock(output, {"DUPE.ZIP      - Deleting duplicate file DUPE.ZIP", c.newFileLine}));
    // The warning's lines in full are the summary's unit test; here, where they stand.
    EXPECT_TRUE(HasBlock(output, {" " + std::to_string(c.kind == "  Saf  ") +
                                      "            File(s) Overwrites Stopped !",
                                  "Hold And Toss Directory not defined, NO FILES MOVED !!!!!", "",
                                  "Processing C:\\BBS\\IDX\\SKAV.IDX", "", "!!! WARNING !!!"}));
    EXPECT_TRUE(HasBlock(output, {"next time you run SKAV.", "", "SKAV down at 21:05..."}));
    std::vector<std::string> log = bbs.LogLines();
    EXPECT_TRUE(HasBlock(
        log, {"  Hold And Toss Directory not defined, NO FILES MOVED !!!!!",
              "  !! WARNING !! No Hold or Toss directory found !!", " ", "SKAV down at 21:05:09"}));

    EXPECT_EQ(test::ListDir(bbs.Host("BBS/IN")), std::vector<std::string>{"NEW.ZIP"});
    // A stopped overwrite, as in the second case, puts no copy in SAFE and raises no alarm message
    // either.
    EXPECT_EQ(test::ListDir(bbs.Host("BBS/SAFE")), std::vector<std::string>{});
    EXPECT_FALSE(bbs.Exists("BBS/IDX/S-ALARM.MSG"));
    // The new record goes ahead of the kept one. Its size 3 is the length of "new", and its last
    // two columns hold the time of the run, not of the file.
    EXPECT_EQ(bbs.FileLines("BBS/IDX/SKAV.IDX"),
              (std::vector<std::string>{"NEW.ZIP                  3 02-11-94  09:00 " + c.kind +
                                            "Saturday   02-12-94  21:05:09",
                                        kDupeRecord}));
  }
}

// The bare word TIC is refused and falls back to *.*, so both files reach HOLD, while the pattern
// *.TIC is accepted and takes NEW.TIC alone.
TEST(DupCases, TheTicFileSpecificationIsRefused) {
  test::Bbs bbs;
  bbs.WriteFile("BBS/IN/NEW.ZIP", "zip");
  bbs.WriteFile("BBS/IN/NEW.TIC", "tic");
  for (const char* name : {"BBS/IN/NEW.ZIP", "BBS/IN/NEW.TIC"})
    test::SetTime(bbs.Host(name), "02-11-1994 09:00");  // settled
  test::RunResult r = bbs.Run({"DUP", "-fTIC"});
  ASSERT_EQ(r.status, 0);
  EXPECT_TRUE(HasBlock(
      ScreenLines(r.output),
      {"Deleting C:\\BBS\\IDX\\SKAV.IDX entries over 5 days old.", "",
       "FileSpec -fTIC not allowed during DUP function.", "Will use default FileSpec of *.*", "",
       "", "Duplicate checking C:\\BBS\\IN\\*.*"}));
  // Both runs find this line at the same index, so the refusal shown on the screen adds no log
  // line ahead of it.
  EXPECT_EQ(bbs.LogLines()[6], " Duplicate checking C:\\BBS\\IN\\*.*");
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/HOLD")), (std::vector<std::string>{"NEW.TIC", "NEW.ZIP"}));

  // A second tree is needed because the first run has emptied the inbound directory and filled the
  // index.
  test::Bbs only;
  only.WriteFile("BBS/IN/NEW.ZIP", "zip");
  only.WriteFile("BBS/IN/NEW.TIC", "tic");
  for (const char* name : {"BBS/IN/NEW.ZIP", "BBS/IN/NEW.TIC"})
    test::SetTime(only.Host(name), "02-11-1994 09:00");  // settled
  r = only.Run({"DUP", "-f*.TIC"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.output.find("not allowed"), std::string::npos);
  EXPECT_EQ(only.LogLines()[6], " Duplicate checking C:\\BBS\\IN\\*.TIC");
  EXPECT_EQ(test::ListDir(only.Host("BBS/HOLD")), std::vector<std::string>{"NEW.TIC"});
  EXPECT_EQ(test::ListDir(only.Host("BBS/IN")), std::vector<std::string>{"NEW.ZIP"});
}

TEST(DupCases, AnEmptyInboundDirectoryStillMergesTheKeptRecords) {
  test::Bbs bbs;
  // The run's clock is 02-12-94 21:05:09. OLD.ZIP was recorded 5 days and 11 hours earlier, past
  // the limit of five days; the other two were recorded the day before.
  std::vector<std::string> index = {
      kDupeRecord,
      "OLD.ZIP                 99 02-01-94  10:00   New  Monday     02-07-94  10:05:00",
      "INFO.TXT               500 02-11-94  17:30   New  Friday     02-11-94  17:35:00",
  };
  bbs.WriteConfig(index, "BBS/IDX/SKAV.IDX");
  test::RunResult r = bbs.Run({"DUP"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(bbs.FileLines("BBS/IDX/SKAV.IDX"), (std::vector<std::string>{index[0], index[2]}));
  std::vector<std::string> log = bbs.LogLines();
  // With no file to report, the blank lines before and after the file list stand next to each
  // other.
  EXPECT_TRUE(
      HasBlock(log, {" Using C:\\BBS\\IDX\\SKAV.IDX", " ", " ", "  0            File(s) New",
                     "  0            File(s) Duplicated", "  0            File(s) Changed",
                     "  0            File(s) Overwrites Stopped !"}));
}

// Long names go on under their DOS aliases and keep their host names in HOLD; a hidden file and
// a name no alias can be formed for stay where they are.
TEST(DupCases, NamesDosCannotHoldAreLeftAlone) {
  test::Bbs bbs;
  const struct {
    const char* name;
    const char* when;
  } files[] = {{"longer-than-eight.zip", "02-11-1994 09:00"},
               {"two.dots.zip", "02-11-1994 09:01"},
               {"NEW.ZIP", "02-11-1994 09:02"},
               {".partial.zip", "02-11-1994 09:03"},
               {"   ", "02-11-1994 09:04"}};
  for (const auto& f : files) {
    // Each file holds its own name, so the size in the index tells which host file an alias stands
    // for: "longer-than-eight.zip" gives 21.
    bbs.WriteFile(std::string("BBS/IN/") + f.name, f.name);
    test::SetTime(bbs.Host(std::string("BBS/IN/") + f.name), f.when);
  }
  test::RunResult r = bbs.Run({"DUP"});
  ASSERT_EQ(r.status, 0);
  // The listing is in byte order: a blank sorts before a dot, and below, capitals sort before
  // small letters.
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/IN")), (std::vector<std::string>{"   ", ".partial.zip"}));
  EXPECT_EQ(test::ListDir(bbs.Host("BBS/HOLD")),
            (std::vector<std::string>{"NEW.ZIP", "longer-than-eight.zip", "two.dots.zip"}));
  std::vector<std::string> listed;
  // The first 43 characters run from the name through the file's time and the blank after it,
  // leaving out the kind and the time of the run.
  for (const std::string& record : bbs.FileLines("BBS/IDX/SKAV.IDX"))
    listed.push_back(record.substr(0, 43));
  // Records follow the files' times, 09:00 to 09:02, not the order of names seen in HOLD. The two
  // files left inbound get no record.
  EXPECT_EQ(listed, (std::vector<std::string>{"LONG~357.ZIP            21 02-11-94  09:00 ",
                                              "TWOD~848.ZIP            12 02-11-94  09:01 ",
                                              "NEW.ZIP                  7 02-11-94  09:02 "}));
}

}  // namespace
}  // namespace skav
