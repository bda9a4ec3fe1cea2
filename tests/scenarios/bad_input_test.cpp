// SPDX-License-Identifier: GPL-2.0-or-later
// The first mail session under awkward conditions: a configuration written on Linux with host
// paths, inbound names that DOS cannot hold, and an inbound directory of 2,000 files.
#include <cstdio>
#include <filesystem>

#include "support/scenario_lines.h"

namespace skav {
namespace {

using test::At;
using test::Texts;
namespace sample = test::sample;

std::string InCase(std::string text, bool upper) {
  for (char& c : text) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// LF line ends (the last line without one), keys in lower case, blanks around "=", host paths in
// lower case (some with a trailing "/", some without), and inbound names in lower case. No drive
// is mapped and the runs start in the tree's BBS directory, so "/..." paths are the host's. The
// program upper-cases the values, finds every directory and file whatever the case of its name,
// and does the first session's work; the moved files keep their names.
TEST(Scenario, ALinuxConfigurationWithHostPaths) {
  test::SampleBbs bbs;
  bbs.mapDriveC = false;
  // "~" stands for the root of the tree, written in lower case as a Linux sysop would.
  const Texts config = {
      "; skav.cfg of the Old Mill, written with vi",
      "bbs_name=The Old Mill BBS",
      "satelite_in=~/fido/in/",
      "hold_dir = ~/fido/hold/",
      "toss_dir=~/fido/toss/",
      "safe_dir=~/fido/safe/",
      "index_dir=~/bbs/idx/",
      "log_dir=~/bbs/logs/",
      "sem_dir=~/bbs/sem/",
      "unk_dir=~/fido/unk/",
      "upld_file=~/bbs/upld/-subdate.lst",
      "log_size=500",
      "start_bbs=22:00",
      "bbs_run=2",
      "rec_all",
      "search_in=~/fido/hold",
      "search_in = ~/fido/in/",
  };
  const std::string root = InCase(bbs.scratch.root, false);
  std::string text;
  for (std::string line : config) {
    if (size_t at = line.find('~'); at != std::string::npos) line.replace(at, 1, root);
    text += line + "\n";
  }
  text.pop_back();  // the last line has no line end
  bbs.Remove("BBS/SKAV.CFG");
  test::WriteFile(bbs.Host("BBS/skav.cfg"), text);
  // The mailer wrote the inbound names in lower case.
  for (const test::DirEntry& file : sample::kFirstSession)
    std::filesystem::rename(bbs.Host("FIDO/IN/" + file.name),
                            bbs.Host("FIDO/IN/" + InCase(file.name, false)));

  test::ScenarioRun run = bbs.Run({"dup7"});  // typed in lower case too
  const std::string host = InCase(bbs.scratch.root, true);
  test::ExpectFirstSession(bbs, run, test::kFirstSessionAt,
                           {.in = host + "/FIDO/IN/",
                            .hold = host + "/FIDO/HOLD/",
                            .index = host + "/BBS/IDX/",
                            .upload = host + "/BBS/UPLD/"});
  test::ExpectChanges(run, {.moved = test::FirstSessionMoves(/*lowerCaseNames=*/true),
                            .written = test::kFirstSessionWrites});
}

// A Linux mailer may leave names that DOS programs never see: hidden files (a partial file
// under a name that begins with ".") and a name no DOS alias can be formed for. DIR does not
// list them, and the run leaves them where they are; the name it cannot list it names, once.
TEST(Scenario, InboundNamesDosNeverSeesAreLeftAlone) {
  test::SampleBbs bbs;
  const Texts longNames = {"FIDO/IN/.Weekly nodelist for zone 1.txt", "FIDO/IN/.FILES.ZIP.part",
                           "FIDO/IN/ . . "};
  for (const std::string& name : longNames) bbs.Put(name, "kept as it is", "02-11-1994 03:00");

  test::ScenarioRun run = bbs.Run({"DUP7"});
  test::ExpectFirstSession(
      bbs, run, test::kFirstSessionAt, {},
      {"  * Left alone: \" . . \" cannot be listed (no DOS name can be formed)"});
  test::ExpectChanges(run,
                      {.moved = test::FirstSessionMoves(), .written = test::kFirstSessionWrites});
  for (const std::string& name : longNames) EXPECT_TRUE(bbs.Exists(name)) << name;
}

// 1,990 mail packets, all older than the sample's ten files, make an inbound directory of 2,000
// files. Each run handles the 500 oldest; after four runs every file is in the hold directory
// and recorded. The search for awaited files sees the same 500, so the two awaited files among
// the sample's are struck off by the fourth run.
TEST(Scenario, TwoThousandInboundFiles) {
  test::SampleBbs bbs;
  bbs.SetConfig("LOG_SIZE=", {"LOG_SIZE=0"});  // the whole story stays in the system log
  std::vector<test::DirEntry> oldestFirst;
  for (int age = 0; age < 1990; ++age) {
    // F1990.PKT is the oldest, from 01-20-1994 00:00; each next one a minute younger.
    char name[16], content[16], date[16], time[8], when[20];
    std::snprintf(name, sizeof name, "F%04d.PKT", 1990 - age);
    std::snprintf(content, sizeof content, "packet %04d\r\n", 1990 - age);
    std::snprintf(date, sizeof date, "01-%02d-94", 20 + age / 1440);
    std::snprintf(time, sizeof time, "%02d:%02d", age % 1440 / 60, age % 60);
    std::snprintf(when, sizeof when, "01-%02d-1994 %s", 20 + age / 1440, time);
    bbs.Put(std::string("FIDO/IN/") + name, content, when);
    oldestFirst.push_back({name, 13, date, time});
  }
  oldestFirst.insert(oldestFirst.end(), sample::kFirstSession.begin(), sample::kFirstSession.end());

  struct Run {
    At at;
    Texts written;  // besides the moves
    Texts awaited;  // RECEIVED.NOT afterwards
  };
  const Texts awaited = {"NEWUTIL.ZIP", "NODEDIFF.A52", "GAMES.ZIP"};
  const Texts indexWrites = {"BBS/IDX/BACKUP.IDX", "BBS/IDX/SKAV.IDX", "BBS/LOGS/SKAV.LOG"};
  const Run runs[] = {
      {test::kFirstSessionAt, test::kFirstSessionWrites, awaited},
      {{"Sunday", "02-13-1994 06:30:00"}, indexWrites, awaited},
      {{"Monday", "02-14-1994 06:30:00"}, indexWrites, awaited},
      {{"Tuesday", "02-15-1994 06:30:00"},
       {"BBS/IDX/BACKUP.IDX", "BBS/IDX/RECEIVED.NOT", "BBS/IDX/SKAV.IDX", "BBS/LOGS/SKAV.LOG"},
       {"GAMES.ZIP"}},
  };
  Texts index;
  for (size_t r = 0; r < 4; ++r) {
    const At& at = runs[r].at;
    SCOPED_TRACE(at.clock);
    std::vector<test::DirEntry> handled(oldestFirst.begin() + static_cast<long>(500 * r),
                                        oldestFirst.begin() + static_cast<long>(500 * (r + 1)));
    test::ScenarioRun run = test::RunAt(bbs, at.clock, {"DUP7"});
    Texts moved, pass;
    // The listing holds 500: the others are counted for the next run.
    if (r < 3) pass.push_back(" " + std::to_string(1500 - 500 * r) +
                              " File(s) left for the next run (500 at most per run)");
    for (const test::DirEntry& file : handled) {
      moved.push_back("FIDO/IN/" + file.name + " -> FIDO/HOLD/" + file.name);
      pass.push_back(test::MovedToHold(file));
    }
    std::sort(moved.begin(), moved.end());
    test::ExpectChanges(run, {.moved = moved, .written = runs[r].written});
    Texts upload;
    if (r == 0) upload = test::FoundNew("C:\\BBS\\UPLD\\02-12-94.LST", sample::kUploadList);
    EXPECT_EQ(bbs.NewLines("BBS/LOGS/SKAV.LOG"),
              test::DupLog(at, "DUP7", {.upload = upload, .pass = pass, .counts = {500, 0, 0, 0}}));
    Texts records = test::Records(handled, "New", at);
    index.insert(index.begin(), records.begin(), records.end());
    EXPECT_EQ(bbs.Lines("BBS/IDX/SKAV.IDX"), index);
    EXPECT_EQ(bbs.Lines("BBS/IDX/RECEIVED.NOT"), runs[r].awaited);
  }
  EXPECT_EQ(test::ListDir(bbs.Host("FIDO/IN")), Texts{});
  EXPECT_EQ(test::ListDir(bbs.Host("FIDO/HOLD")).size(), 2000u);
}

}  // namespace
}  // namespace skav
