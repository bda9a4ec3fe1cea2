// SPDX-License-Identifier: GPL-2.0-or-later
// Command lines that SKAV cannot mean end before anything is read or touched; host-style
// options answer at once.
#include <filesystem>
#include <map>

#include "support/bbs.h"

namespace skav {
namespace {

// Every file under the root with its bytes and time: what a refused run must leave as it was.
std::map<std::string, std::string> Tree(const std::string& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    // Keys are paths with the root cut off, so a failed comparison shows where in the tree the
    // difference lies.
    std::string path = entry.path().string().substr(root.size());
    // The time is kept beside the bytes so that rewriting a file with the same content still
    // counts as a change. Directories are recorded by presence alone, because creating and
    // deleting a file inside one would alter its time.
    if (entry.is_regular_file())
      tree[path] = test::ReadFile(entry.path().string()) + "@" +
                   std::to_string(entry.last_write_time().time_since_epoch().count());
    else
      tree[path] = "<dir>";
  }
  return tree;
}

// Without a newline, find gives npos and substr returns the whole text; empty text gives "", which
// the table below uses for a stream that must start with nothing.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(CommandWords, RefusedWordsAndHostOptions) {
  const std::string kUsage =
      "usage: skav [--dry-run] DUP[days] [switches] | skav [--dry-run] MOV[count] [switches] | "
      "skav --help | skav --version";
  const std::string kBanner = "SKAV  v1.99h beta                         02-12-94";
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string out;  // the first line of standard output
    std::string err;  // ... of standard error
  } cases[] = {
      {{"--version"}, 0, "SKAV v1.99h beta (02-12-94)", ""},
      {{"DUP7", "--version"}, 0, "SKAV v1.99h beta (02-12-94)", ""},
      {{"--help"}, 0, kBanner, ""},
      {{"--version", "--help"}, 0, kBanner, ""},
      {{"--dry-run", "--dryrun"}, 64, "", "skav: unknown option --dryrun"},
      {{"--help", "--dryrun"}, 64, "", "skav: unknown option --dryrun"},
      {{"--verison"}, 64, "", "skav: unknown option --verison"},
      {{"MOV", "--HELP"}, 64, "", "skav: unknown option --HELP"},
      {{"--"}, 64, "", "skav: unknown option --"},
      {{"DUPE7"}, 64, kBanner, ""},
      {{"dupe", "7"}, 64, kBanner, ""},
      {{"MOVE"}, 64, kBanner, ""},
      {{"DUPLICATE", "-k"}, 64, kBanner, ""},
      {{"DUP7x"}, 64, kBanner, ""},
      {{"MOV1.2.3"}, 64, kBanner, ""},
      {{"FOO"}, 0, kBanner, ""},  // no command at all: the general help, as DOS callers know it
      {{"-h"}, 0, kBanner, ""},
  };
  // Each case gets a fresh tree with a file waiting in the inbound directory, so a run that
  // wrongly started work would have something to move or log, and no case sees another's traces.
  for (const auto& c : cases) {
    test::Bbs bbs;
    bbs.WriteFile("BBS/IN/FILES.ZIP", "files");
    std::map<std::string, std::string> before = Tree(bbs.Host(""));
    std::vector<std::string> args = {SKAV_BINARY};
    args.insert(args.end(), c.arguments.begin(), c.arguments.end());
    // The binary is started directly here, since the cases need standard output and standard error
    // apart.
    test::ProgramRun r = test::RunProgram(
        args, {"SKAV_DRIVE_C=" + bbs.Host(""), "SKAV_PAUSE=0", "PATH=/usr/bin:/bin"},
        bbs.Host("BBS"));
    std::string tail = c.arguments.empty() ? "" : c.arguments[0];
    EXPECT_EQ(r.status, c.status) << tail;
    EXPECT_EQ(FirstLine(r.output), c.out) << tail;
    EXPECT_EQ(FirstLine(r.errors), c.err) << tail;
    // This branch takes the unknown "--" options. In each such case the bad option is the last
    // argument, as in {"--help", "--dryrun"}, so back() names it; a new case with the option
    // elsewhere would break this.
    if (c.status == 64 && c.out.empty()) {
      EXPECT_EQ(r.errors, "skav: unknown option " + c.arguments.back() + "\n" + kUsage + "\n");
    }
    // The help text is expected on standard output both for status 0 (--help, FOO) and for the
    // refused words with status 64.
    if (c.out == kBanner) {
      EXPECT_NE(r.output.find("      DUPx = Age in days to purge files from duplicate index."),
                std::string::npos)
          << tail;
    }
    EXPECT_EQ(Tree(bbs.Host("")), before) << tail;
  }
}

TEST(CommandWords, ANumberGluedOrAfterBlanksRunsTheCommand) {
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"DUP7"}, {"dup", "7"}, {"DUP-1"}, {"MOV25", "-k"}}) {
    test::Bbs bbs;
    test::RunResult r = bbs.Run(arguments);
    EXPECT_EQ(r.status, 0) << arguments[0];
    // Status 0 alone proves little, since a word such as FOO also ends with 0 after the help. The
    // closing line shows that the command ran to its end.
    EXPECT_NE(r.output.find("SKAV down at 21:05..."), std::string::npos) << arguments[0];
  }
}

}  // namespace
}  // namespace skav

namespace skav {
namespace {

TEST(CommandWords, SwitchesTheCommandDoesNotKnowAreNamedOnce) {
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> named;
  } cases[] = {
      {{"DUP7", "-q", "-k", "-Q", "-p", "-z1"}, {"P", "Q", "Z"}},  // -p is MOV's
      {{"MOV", "-r", "-p", "-dosM62", "-k", "-w"}, {"R"}},        // -r is DUP's
      {{"DUP", "-dM62"}, {"D"}},                                  // -d only as -dos
      {{"DUP", "-oC:\\BBS\\IN", "-tC:\\BBS\\HOLD", "-sC:\\BBS\\SAFE",
        "-xC:\\BBS\\IDX\\SKAV.IDX", "-lC:\\BBS\\LOGS\\SKAV.LOG",
        "-mC:\\BBS\\LOGS\\SMOV.LOG", "-f", "-c", "-r", "-dos"},
       {}},
  };
  for (const auto& c : cases) {
    test::Bbs bbs;
    std::vector<std::string> named;
    for (const std::string& letter : c.named)
      named.push_back("Switch -" + letter + " is not known here: ignored");
    test::RunResult r = bbs.Run(c.arguments);
    std::vector<std::string> log = bbs.LogLines();
    // The log header fills entries 0 to 4, so the notices start at 5. With P, Q and Z named they
    // are log[5] to log[7], and log[8] must exist to show that no fourth follows; the assertion
    // guards these reads.
    ASSERT_GT(log.size(), 5u + named.size()) << c.arguments[0];
    for (size_t i = 0; i < named.size(); ++i) EXPECT_EQ(log[5 + i], " " + named[i]);
    EXPECT_NE(log[5 + named.size()].substr(0, 7), " Switch");
    // On the final screen, where the pass that cleared it leaves them standing.
    std::vector<std::string> end = named;
    end.insert(end.end(), {"", "SKAV down at 21:05..."});
    EXPECT_TRUE(test::HasLines(test::ScreenLines(r.screen), end)) << r.screen;
    for (const std::string& line : named)
      EXPECT_EQ(test::CountOf(test::ScreenLines(r.output), line), 1) << line;
    // -v names them too, and writes no log.
    std::vector<std::string> verify = c.arguments;
    // The second run uses the same tree, so comparing its log with the copy read after the first
    // run shows that -v appended nothing.
    verify.push_back("-v");
    r = bbs.Run(verify);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(test::HasLines(test::ScreenLines(r.output), named)) << r.output;
    EXPECT_EQ(bbs.LogLines(), log);
  }
}

}  // namespace
}  // namespace skav
