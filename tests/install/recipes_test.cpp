// SPDX-License-Identifier: GPL-2.0-or-later
// The README's recipes for unattended runs, run as written: the crontab lines of
// examples/crontab under cron's environment, the exec command of examples/binkd.conf as binkd's
// shell runs it, and the ExecStart lines of packaging/skav.service in the unit's working
// directory and environment, as user ftn when the tests run as root. Only two things are put in:
// the sample BBS's scratch copy for the tree /var/spool/ftn, and build/skav for /usr/bin/skav. The README quotes every recipe file
// verbatim, so the text a sysop copies is the text tested here.
#include <ftw.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>

#include "support/bbs.h"
#include "support/scenario.h"

namespace skav {
namespace {

using test::ReadFile;
using test::Texts;

const std::string kTree = "/var/spool/ftn";
const std::string kProgram = "/usr/bin/skav";
const std::string kSource = SKAV_SOURCE_DIR;

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// A recipe's text with the scratch tree and the program under test put in.
std::string Localised(const std::string& text, const std::string& root) {
  return ReplaceAll(ReplaceAll(text, kTree, root), kProgram, test::SkavForOtherUsers());
}

// The lines of a file of the source tree, LF or CR LF ended.
Texts SourceLines(const std::string& relative) {
  Texts lines = test::ScreenLines(ReadFile(kSource + "/" + relative));
  for (std::string& line : lines)
    if (!line.empty() && line.back() == '\r') line.pop_back();
  return lines;
}

// Whether a user other than root may pass through every directory above `path`.
bool OthersMayReach(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    struct stat st;
    if (stat(path.substr(0, slash).c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
  }
  return true;
}

uid_t gFtnUid = 0;
gid_t gFtnGid = 0;

int GiveToFtn(const char* path, const struct stat*, int, struct FTW*) {
  return lchown(path, gFtnUid, gFtnGid);
}

// As root, a recipe runs as ftn, as the sysop's crontab, binkd and the units run it: the scratch
// tree under `root` becomes ftn's, and the command runs with ftn's IDs and no other groups. As
// any other user, or without ftn, it runs as that user.
Texts AsRecipeUser(const std::string& root, Texts arguments) {
  const struct passwd* ftn = getpwnam("ftn");
  if (geteuid() != 0 || ftn == nullptr || access("/usr/bin/setpriv", X_OK) != 0 ||
      !OthersMayReach(root))
    return arguments;
  gFtnUid = ftn->pw_uid;
  gFtnGid = ftn->pw_gid;
  EXPECT_EQ(nftw(root.c_str(), GiveToFtn, 16, FTW_PHYS), 0) << root;
  chmod(root.c_str(), 0755);
  arguments.insert(arguments.begin(),
                   {"/usr/bin/setpriv", "--reuid=ftn", "--regid=ftn", "--clear-groups", "--"});
  return arguments;
}

Texts SplitWords(const std::string& text) {
  Texts words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// What a recipe leaves on the sample BBS's first mail session: DUP7 has moved every arrival to
// the hold directory, MOV -fTIC -p has moved on the two TIC files whose data files are there,
// with them, and the last MOV every other file. Only the two TIC files whose data files have not
// arrived wait, each named by its line. `commands` are the command lines as the log shows them.
void ExpectFirstSessionHandedOn(const test::SampleBbs& bbs, const Texts& commands) {
  EXPECT_EQ(test::ListDir(bbs.Host("FIDO/IN")), Texts{});
  EXPECT_EQ(test::ListDir(bbs.Host("FIDO/HOLD")), (Texts{"TX000003.TIC", "TX000004.TIC"}));
  EXPECT_EQ(test::ListDir(bbs.Host("FIDO/TOSS")),
            (Texts{"0000FFFF.MO0", "0000FFFF.TU1", "FILES.ZIP", "NEWUTIL.ZIP", "NODEDIFF.A52",
                   "NODELIST.A45", "TX000001.TIC", "TX000002.TIC"}));
  Texts log = bbs.Lines("BBS/LOGS/SKAV.LOG");
  Texts logged;
  for (const std::string& line : log)
    if (line.rfind(" Command line = ", 0) == 0) logged.push_back(line);
  EXPECT_EQ(logged, commands);
  // The runs have the real clock: the line after its date and time (" mm-dd-yy hh:mm ").
  for (const std::string tic : {"TX000003.TIC", "TX000004.TIC"}) {
    std::string text = "Op=Left " + tic + " is a TIC file: MOV -fTIC moves it with its data file";
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [&](const std::string& line) {
                              return line.size() > 16 && line.substr(16) == text;
                            }),
              1)
        << tic;
  }
  EXPECT_TRUE(bbs.Exists("BBS/IDX/STIC.MSG"));
  EXPECT_FALSE(bbs.Exists("BBS/SEM/SKAV.BSY"));
  // The files the runs made are the tree's user's (ftn's, when the test runs as root).
  struct stat tree, made;
  ASSERT_EQ(stat(bbs.scratch.root.c_str(), &tree), 0);
  ASSERT_EQ(stat(bbs.Host("BBS/IDX/STIC.MSG").c_str(), &made), 0);
  EXPECT_EQ(made.st_uid, tree.st_uid);
}

const Texts kCommandsLogged = {" Command line = SKAV DUP7", " Command line = SKAV MOV -FTIC -P",
                               " Command line = SKAV MOV -F*.*"};

// Both halves' screen text went to the file the recipe redirects them to.
void ExpectBothHalvesIn(const test::SampleBbs& bbs, const std::string& relative) {
  ASSERT_TRUE(bbs.Exists(relative));
  Texts lines = test::ScreenLines(ReadFile(bbs.Host(relative)));
  EXPECT_EQ(test::CountOf(lines, " 10           File(s) New"), 1) << relative;
  EXPECT_EQ(test::CountOf(lines, "Moving file to C:\\FIDO\\TOSS\\NEWUTIL.ZIP"), 1) << relative;
}

// --- cron ---------------------------------------------------------------------------------------

struct Crontab {
  Texts environment;  // NAME=value lines
  std::string command;  // the entry's command field
};

Crontab ReadCrontab(const std::string& root) {
  Crontab crontab;
  for (const std::string& line : SourceLines("examples/crontab")) {
    if (line.empty() || line[0] == '#') continue;
    if (line.find('=') < line.find(' ')) {
      crontab.environment.push_back(Localised(line, root));
      continue;
    }
    // Five time fields, then the command, which runs to the end of the line.
    std::istringstream in(line);
    std::string field;
    for (int i = 0; i < 5; ++i) in >> field;
    std::getline(in >> std::ws, crontab.command);
    crontab.command = Localised(crontab.command, root);
  }
  return crontab;
}

TEST(Recipes, CrontabLinesRunUnderCronsEnvironment) {
  test::SampleBbs bbs;
  test::ScratchDir home;
  Crontab crontab = ReadCrontab(bbs.scratch.root);
  ASSERT_FALSE(crontab.command.empty());
  // cron would cut the command at a "%".
  EXPECT_EQ(crontab.command.find('%'), std::string::npos);
  Texts environment = {"PATH=/usr/bin:/bin", "SHELL=/bin/sh", "HOME=" + home.root,
                       "LOGNAME=ftn"};
  environment.insert(environment.end(), crontab.environment.begin(), crontab.environment.end());
  test::ProgramRun run = test::RunProgram(
      AsRecipeUser(bbs.scratch.root, {"/bin/sh", "-c", crontab.command}), environment, home.root);
  EXPECT_EQ(run.status, 0) << run.errors;
  // Nothing for cron to mail: every line went to the file.
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, "");
  ExpectFirstSessionHandedOn(bbs, kCommandsLogged);
  ExpectBothHalvesIn(bbs, "BBS/LOGS/cron.out");
}

// --- binkd --------------------------------------------------------------------------------------

// The binkd.conf lines as keyword and rest of the line.
std::multimap<std::string, std::string> ReadBinkdSettings() {
  std::multimap<std::string, std::string> settings;
  for (const std::string& line : SourceLines("examples/binkd.conf")) {
    if (line.empty() || line[0] == '#') continue;
    size_t blank = line.find(' ');
    std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
    settings.emplace(line.substr(0, blank), rest);
  }
  return settings;
}

TEST(Recipes, BinkdSettingsKeepPartialFilesOutOfTheInboundAndNamesShort) {
  std::multimap<std::string, std::string> settings = ReadBinkdSettings();
  auto only = [&](const std::string& key) {
    EXPECT_EQ(settings.count(key), 1u) << key;
    auto found = settings.find(key);
    return found == settings.end() ? std::string() : found->second;
  };
  EXPECT_EQ(only("inbound"), kTree + "/FIDO/IN");
  EXPECT_EQ(only("inbound-nonsecure"), kTree + "/FIDO/IN");
  // Partial files wait elsewhere on the same file system; a renamed arrival keeps an 8.3 name.
  EXPECT_EQ(only("temp-inbound"), kTree + "/FIDO/PART");
  EXPECT_EQ(only("rename-style"), "extenstion");  // binkd 1.1a's spelling
  EXPECT_EQ(settings.count("exec"), 1u);
}

// Debian's binkd reads the settings, given the lines that every binkd.cfg needs besides.
TEST(Recipes, BinkdAcceptsTheSettings) {
  const std::string binkd = "/usr/sbin/binkd";
  if (access(binkd.c_str(), X_OK) != 0) GTEST_SKIP() << "binkd is not installed";
  test::ScratchDir spool;
  for (const std::string dir : {"FIDO/IN", "FIDO/PART", "BBS/LOGS", "outbound"})
    test::MakeDirs(spool / dir);
  std::string config = "domain fidonet " + (spool / "outbound") + " 2\n" +
                       "address 2:5020/9999@fidonet\nsysname Test\nsysop Test\n" +
                       "location Test\nnodeinfo 115200,TCP,BINKP\n" +
                       "log " + (spool / "binkd.log") + "\n" +
                       Localised(ReadFile(kSource + "/examples/binkd.conf"), spool.root);
  test::WriteFile(spool / "binkd.cfg", config);
  // -d: dump the parsed configuration and end.
  test::ProgramRun run =
      test::RunProgram({binkd, "-d", spool / "binkd.cfg"}, {"PATH=/usr/bin:/bin"}, spool.root);
  EXPECT_EQ(run.status, 0) << run.output << run.errors;
  Texts dump = test::ScreenLines(run.output);
  for (const std::string& line :
       Texts{"rename-style             extenstion",
        "temp-inbound             \"" + spool.root + "/FIDO/PART\"",
        "inbound                  \"" + spool.root + "/FIDO/IN\""})
    EXPECT_EQ(test::CountOf(dump, line), 1) << line << "\n" << run.output;
}

TEST(Recipes, BinkdExecCommandRunsAsBinkdsShellRunsIt) {
  std::multimap<std::string, std::string> settings = ReadBinkdSettings();
  auto exec = settings.find("exec");
  ASSERT_NE(exec, settings.end());
  // exec "command" mask: the command has no quote, backslash or "*" macro of binkd's in it.
  const std::string& value = exec->second;
  ASSERT_EQ(value.front(), '"');
  size_t end = value.rfind('"');
  ASSERT_GT(end, 0u);
  std::string command = value.substr(1, end - 1);
  EXPECT_EQ(command.find_first_of("\"\\*"), std::string::npos) << command;
  EXPECT_EQ(value.substr(end + 1), " *");

  test::SampleBbs bbs;
  test::ScratchDir spool;
  // binkd runs it through /bin/sh -c, as user ftn, from the service's environment.
  test::ProgramRun run = test::RunProgram(
      AsRecipeUser(bbs.scratch.root, {"/bin/sh", "-c", Localised(command, bbs.scratch.root)}),
      {"PATH=/usr/bin:/bin"}, spool.root);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, "");
  ExpectFirstSessionHandedOn(
      bbs, {" Command line = SKAV DUP7 -W", " Command line = SKAV MOV -FTIC -P -W",
            " Command line = SKAV MOV -F????????.??? -W"});
  ExpectBothHalvesIn(bbs, "BBS/LOGS/binkd.out");
}

// --- systemd ------------------------------------------------------------------------------------

// A unit file's settings as "Section.Key" and value, in order.
std::vector<std::pair<std::string, std::string>> ReadUnit(const std::string& name) {
  std::vector<std::pair<std::string, std::string>> settings;
  std::string section;
  for (const std::string& line : SourceLines("packaging/" + name)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    size_t equals = line.find('=');
    settings.emplace_back(section + "." + line.substr(0, equals), line.substr(equals + 1));
  }
  return settings;
}

Texts Values(const std::vector<std::pair<std::string, std::string>>& unit,
             const std::string& key) {
  Texts values;
  for (const auto& [name, value] : unit)
    if (name == key) values.push_back(value);
  return values;
}

TEST(Recipes, ServiceRunsDupThenMovAsFtnInTheTree) {
  auto unit = ReadUnit("skav.service");
  EXPECT_EQ(Values(unit, "Service.Type"), Texts{"oneshot"});
  EXPECT_EQ(Values(unit, "Service.User"), Texts{"ftn"});
  EXPECT_EQ(Values(unit, "Service.ExecStart"),
            (Texts{kProgram + " DUP7", kProgram + " MOV -fTIC -p", kProgram + " MOV -f*.*"}));
  EXPECT_EQ(Values(unit, "Service.ReadWritePaths"), Texts{kTree + "/"});
  EXPECT_EQ(Values(unit, "Service.ProtectSystem"), Texts{"strict"});
  EXPECT_EQ(Values(unit, "Service.SuccessExitStatus"), Texts{"75 143"});
  EXPECT_EQ(Values(unit, "Service.AmbientCapabilities"), Texts{"CAP_LEASE"});
  EXPECT_EQ(Values(unit, "Service.CapabilityBoundingSet"), Texts{"CAP_LEASE"});

  // Run as systemd runs a oneshot service: each ExecStart in turn, the next only after a
  // success (0 or 75; 143 is the end of a stop, after which nothing more runs).
  test::SampleBbs bbs;
  Texts environment = {"PATH=/usr/bin:/bin"};
  for (const std::string& line : Values(unit, "Service.Environment"))
    for (const std::string& word : SplitWords(line))
      environment.push_back(Localised(word, bbs.scratch.root));
  Texts directory = Values(unit, "Service.WorkingDirectory");
  ASSERT_EQ(directory.size(), 1u);
  for (const std::string& exec : Values(unit, "Service.ExecStart")) {
    test::ProgramRun run = test::RunProgram(
        AsRecipeUser(bbs.scratch.root, SplitWords(Localised(exec, bbs.scratch.root))),
        environment, Localised(directory[0], bbs.scratch.root));
    ASSERT_TRUE(run.status == 0 || run.status == 75) << exec << "\n" << run.output << run.errors;
  }
  ExpectFirstSessionHandedOn(bbs, kCommandsLogged);
}

TEST(Recipes, PathUnitWatchesTheInboundThatBinkdFillsAndDupChecks) {
  EXPECT_EQ(Values(ReadUnit("skav.path"), "Path.PathChanged"), Texts{kTree + "/FIDO/IN"});
  auto binkd = ReadBinkdSettings();
  ASSERT_EQ(binkd.count("inbound"), 1u);
  EXPECT_EQ(binkd.find("inbound")->second, kTree + "/FIDO/IN");
  // The sample configuration's SATELITE_IN, C:\FIDO\IN\, on drive C mapped onto the tree.
  auto service = ReadUnit("skav.service");
  EXPECT_EQ(Values(service, "Service.Environment"),
            Texts{"SKAV_DRIVE_C=" + kTree + " SKAV_PAUSE=0"});
  EXPECT_EQ(test::CountOf(SourceLines("examples/bbs/BBS/SKAV.CFG"),
                          "SATELITE_IN=C:\\FIDO\\IN\\"),
            1);
  EXPECT_EQ(Values(ReadUnit("skav.timer"), "Timer.OnCalendar"), Texts{"*:0/15"});
}

// systemd-analyze verify on the units, with the program under test for /usr/bin/skav.
TEST(Recipes, UnitsPassSystemdAnalyzeVerify) {
  const std::string analyze = "/usr/bin/systemd-analyze";
  if (access(analyze.c_str(), X_OK) != 0) GTEST_SKIP() << "systemd-analyze is not installed";
  test::ScratchDir units;
  Texts arguments = {analyze, "verify", "--man=no"};
  for (const std::string name : {"skav.service", "skav.timer", "skav.path"}) {
    std::string text = ReadFile(kSource + "/packaging/" + name);
    test::WriteFile(units / name, ReplaceAll(text, kProgram, SKAV_BINARY));
    arguments.push_back(units / name);
  }
  test::ProgramRun run = test::RunProgram(arguments, {"PATH=/usr/bin:/bin"}, units.root);
  EXPECT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(run.errors, "");
}

// --- the README ---------------------------------------------------------------------------------

// Every recipe file stands in the README whole, each line indented by four blanks.
TEST(Recipes, ReadmeQuotesEveryRecipeFileVerbatim) {
  Texts readme = SourceLines("README.md");
  for (const std::string name : {"examples/crontab", "examples/binkd.conf",
                                 "packaging/skav.service", "packaging/skav.timer",
                                 "packaging/skav.path"}) {
    Texts quoted;
    for (const std::string& line : SourceLines(name))
      quoted.push_back(line.empty() ? "" : "    " + line);
    EXPECT_TRUE(test::HasLines(readme, quoted)) << name << " is not quoted whole in README.md";
  }
}

// The manual page's examples show the crontab and binkd.cfg lines whole (roff's "\-" is "-").
TEST(Recipes, ManPageShowsTheCrontabAndBinkdLines) {
  Texts page;
  for (const std::string& line : SourceLines("doc/skav.1"))
    page.push_back(ReplaceAll(line, "\\-", "-"));
  for (const std::string name : {"examples/crontab", "examples/binkd.conf"})
    EXPECT_TRUE(test::HasLines(page, SourceLines(name))) << name << " is not shown whole in skav.1";
}

}  // namespace
}  // namespace skav
