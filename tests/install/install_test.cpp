// SPDX-License-Identifier: GPL-2.0-or-later
// Installation: `cmake --install` into a scratch DESTDIR puts the program in the prefix's bin,
// the man page in share/man/man1 and the sample configuration in share/doc/skav, and nothing
// else; the installed program runs and the man page renders without a warning.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "support/bbs.h"

namespace skav {
namespace {

using test::Exists;
using test::ReadFile;

// The host program `name` on PATH; "" when there is none.
std::string FindOnPath(const std::string& name) {
  // An unset PATH and an empty one are treated alike and fall back to the usual directories.
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    // After the last colon find() gives npos, which min() cuts to the length. For "/usr/bin:/bin"
    // the pieces are 0 to 8 and 9 to 13; start then becomes 14 and the loop ends.
    size_t end = std::min(dirs.find(':', start), dirs.size());
    std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// Every file below `root`, as paths relative to it, sorted.
std::vector<std::string> FilesBelow(const std::string& root, const std::string& prefix = "") {
  std::vector<std::string> files;
  for (const std::string& name : test::ListDir(root)) {
    struct stat st;
    std::string path = root + "/" + name;
    // lstat does not follow links, so a symbolic link is listed as a file and never descended
    // into.
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // The prefix grows with each level, from "usr/" to "usr/local/" and so on, which keeps the
      // names relative to the first root.
      std::vector<std::string> inner = FilesBelow(path, prefix + name + "/");
      files.insert(files.end(), inner.begin(), inner.end());
    } else {
      files.push_back(prefix + name);
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

const std::string kSampleConfiguration = SKAV_SOURCE_DIR "/examples/bbs/BBS/SKAV.CFG";
const std::string kManPage = SKAV_SOURCE_DIR "/doc/skav.1";

// Installs afresh for every test into its own scratch directories. The check in SetUp is fatal, so
// no test body runs on a failed installation.
class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> install = {SKAV_CMAKE_COMMAND, "--install", SKAV_BUILD_DIR,
                                        "--prefix", "/usr/local"};
    test::ProgramRun run =
        test::RunProgram(install, {"DESTDIR=" + dest.root, "PATH=/usr/bin:/bin"}, work.root);
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
  }
  std::string Installed(const std::string& relative) const {
    return dest.root + "/usr/local/" + relative;
  }
  test::ScratchDir dest;
  // Programs run here and not in dest, so whatever they write cannot show up among the installed
  // files.
  test::ScratchDir work;
};

TEST_F(InstallTest, ProgramManPageAndSampleConfigurationAndNothingElse) {
  std::vector<std::string> expected = {"usr/local/bin/skav", "usr/local/share/man/man1/skav.1"};
  if (Exists(kSampleConfiguration)) expected.push_back("usr/local/share/doc/skav/SKAV.CFG");
  // Needed because "share/doc" sorts before "share/man" but was added after it, and FilesBelow
  // returns a sorted list.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesBelow(dest.root), expected);
  EXPECT_EQ(ReadFile(Installed("share/man/man1/skav.1")), ReadFile(kManPage));
}

TEST_F(InstallTest, InstalledProgramRuns) {
  ASSERT_EQ(access(Installed("bin/skav").c_str(), X_OK), 0);
  // Run with no arguments, the program shows its usage and ends with status 0.
  test::ProgramRun help =
      test::RunProgram({Installed("bin/skav")}, {"SKAV_PAUSE=0"}, work.root);
  EXPECT_EQ(help.status, 0);
  std::vector<std::string> lines = test::ScreenLines(help.output);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      " Usage:     SKAV < command { option } > < switches >"),
            lines.end())
      << help.output;
}

TEST_F(InstallTest, SampleConfigurationInTheDocDirectory) {
  if (!Exists(kSampleConfiguration)) GTEST_SKIP() << "the sample BBS is not bundled yet";
  EXPECT_EQ(ReadFile(Installed("share/doc/skav/SKAV.CFG")), ReadFile(kSampleConfiguration));
}

TEST_F(InstallTest, ManPageRendersWithoutWarnings) {
  std::string man = FindOnPath("man");
  if (man.empty()) GTEST_SKIP() << "man is not installed";
  // A fixed width keeps the layout independent of the terminal, and cat as the pager keeps man
  // from waiting for a key.
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "MANWIDTH=80", "MANPAGER=cat",
                                  "PAGER=cat", "HOME=" + work.root};
  std::string page = Installed("share/man/man1/skav.1");
  // man-db passes --warnings on to groff; another man takes the page alone.
  test::ProgramRun rendered = test::RunProgram({man, "--warnings", "-l", page}, env, work.root);
  // Tried again only when the first call failed without printing anything, as a man that does not
  // know --warnings would. A page that was printed along with a failure status is kept and fails
  // below.
  if (rendered.status != 0 && rendered.output.empty())
    rendered = test::RunProgram({man, "-l", page}, env, work.root);
  EXPECT_EQ(rendered.status, 0);
  EXPECT_EQ(rendered.errors, "");
  EXPECT_NE(rendered.output.find("skav - duplicate checker and file mover"), std::string::npos)
      << rendered.output;
  std::string groff = FindOnPath("groff");
  // A plain return, not a skip: the checks with man have already run and their result should
  // count.
  if (groff.empty()) return;
  // -ww turns on all of groff's warnings and -z suppresses the formatted output, so only the
  // messages on the error stream remain to be checked.
  test::ProgramRun strict = test::RunProgram({groff, "-ww", "-man", "-z", page}, env, work.root);
  EXPECT_EQ(strict.status, 0);
  EXPECT_EQ(strict.errors, "") << "groff warns about the man page";
}

}  // namespace
}  // namespace skav
