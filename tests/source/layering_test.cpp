// SPDX-License-Identifier: GPL-2.0-or-later
// The layers of src/: each folder includes only its own headers and those of the folders below
// it, the three passes never include one another, only the platform includes the host's system
// headers, and a folder's internal header (*_internal.h) is included by that folder and its
// tests alone. A new include that breaks the order fails here, naming the file and the line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace skav {
namespace {

namespace fs = std::filesystem;

// The folders from the top down; a folder may include its own rank and any lower one. The
// three passes share a rank, but none may include another.
const std::map<std::string, int> kRank = {
    {"app", 5}, {"events", 4}, {"dup", 4}, {"mov", 4},
    {"config", 3}, {"services", 2}, {"platform", 1},
};

// Headers of the host that only the platform may include.
const std::set<std::string> kHostHeaders = {
    "unistd.h", "fcntl.h",   "dirent.h", "signal.h",  "termios.h", "pwd.h",      "grp.h",
    "poll.h",   "errno.h",   "cerrno",   "csignal",   "sched.h",   "pthread.h",  "spawn.h",
    "utime.h",  "sys/stat.h", "sys/types.h", "sys/file.h", "sys/ioctl.h", "sys/mman.h",
    "sys/resource.h", "sys/select.h", "sys/statvfs.h", "sys/time.h", "sys/wait.h",
    "sys/random.h", "sys/syscall.h", "sys/sendfile.h", "sys/uio.h", "linux/fs.h",
};

struct Include {
  std::string file;  // relative to src/
  int line = 0;
  std::string target;  // what is between the quotes or angle brackets
  bool system = false;
};

std::vector<Include> IncludesBelow(const fs::path& src) {
  std::vector<Include> found;
  if (!fs::exists(src)) return found;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    std::string ext = entry.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    std::ifstream in(entry.path());
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
      ++number;
      size_t at = text.find_first_not_of(" \t");
      if (at == std::string::npos || text.compare(at, 8, "#include") != 0) continue;
      size_t open = text.find_first_of("\"<", at + 8);
      if (open == std::string::npos) continue;
      char close = text[open] == '"' ? '"' : '>';
      size_t end = text.find(close, open + 1);
      if (end == std::string::npos) continue;
      found.push_back({fs::relative(entry.path(), src).string(), number,
                       text.substr(open + 1, end - open - 1), text[open] == '<'});
    }
  }
  return found;
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.find('/')); }

TEST(Layering, EveryIncludeGoesDownTheLayersAndOnlyThePlatformReachesTheHost) {
  std::vector<Include> includes = IncludesBelow(fs::path(SKAV_SOURCE_DIR) / "src");
  ASSERT_GT(includes.size(), 100u);
  for (const Include& include : includes) {
    std::string from = FolderOf(include.file);
    ASSERT_TRUE(kRank.count(from)) << "src/" << include.file << " is in no known layer";
    std::string where = "src/" + include.file + ":" + std::to_string(include.line) + " includes " +
                        include.target;
    if (include.system) {
      EXPECT_TRUE(from == "platform" || !kHostHeaders.count(include.target))
          << where << ": only src/platform/ may include the host's headers";
      continue;
    }
    std::string to = FolderOf(include.target);
    ASSERT_TRUE(kRank.count(to)) << where << ": no such layer";
    EXPECT_LE(kRank.at(to), kRank.at(from)) << where << ": a higher layer";
    if (to != from) {
      EXPECT_FALSE(kRank.at(to) == kRank.at(from))
          << where << ": one pass includes another";
    }
  }
}

// A folder's internal header declares the steps behind its entry points: the folder itself and
// its tests may include it, nothing else (another folder, another folder's tests, the shared
// test support). A benchmark or fuzz target drives one step from outside the run, as a test
// does: it may include the internal header of the folder whose step it drives.
TEST(Layering, InternalHeadersStayInTheirFolder) {
  const fs::path root(SKAV_SOURCE_DIR);
  size_t internal = 0;
  for (const char* tree : {"src", "tests", "bench", "fuzz"}) {
    for (const Include& include : IncludesBelow(root / tree)) {
      if (include.system || !include.target.ends_with("_internal.h")) continue;
      ++internal;
      std::string owner = FolderOf(include.target);
      std::string from = std::string(tree) == "bench" || std::string(tree) == "fuzz"
                             ? owner
                             : FolderOf(include.file);
      EXPECT_EQ(from, owner) << tree << "/" << include.file << ":" << include.line
                             << " includes " << include.target
                             << ": an internal header of another folder";
    }
  }
  EXPECT_GT(internal, 10u);  // the scan saw the platform's, app's and events' internal headers
}

// The settings, the command line and the checks' outcome are filled by start-up alone: config's
// reader, switches and checks, and the start-up steps of app. Every other file reads them as
// const.
TEST(Layering, OnlyStartUpFillsTheSettings) {
  const std::set<std::string> fillers = {"config/reader.cpp",  "config/switches.cpp",
                                         "config/checks.cpp",  "config/error_reporter.cpp",
                                         "app/startup.cpp",    "app/dir_layout.cpp"};
  const fs::path src = fs::path(SKAV_SOURCE_DIR) / "src";
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".cpp") continue;
    std::string file = fs::relative(entry.path(), src).string();
    std::ifstream in(entry.path());
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
      bool fills = text.find("ForStartUp()") != std::string::npos;
      EXPECT_TRUE(!fills || fillers.count(file))
          << "src/" << file << ":" << number << " fills the settings outside start-up";
    }
  }
}

}  // namespace
}  // namespace skav
