// SPDX-License-Identifier: GPL-2.0-or-later
// The in-memory file system answers as the host does: the same calls on the same tree, once on
// the disk and once in memory, give the same results.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <functional>

#include "platform/host_calls.h"
#include "support/memory_fs.h"
#include "support/support.h"

namespace skav::platform {
namespace {

// What a call gave: its result (a descriptor counts as 0), errno on failure, and what it saw.
struct Answer {
  int result = 0;
  // Stays 0 on success, as errno means something only after a failed call.
  int error = 0;
  std::string seen;
  bool operator==(const Answer&) const = default;
};

// "link" can come only from a status taken without following; a followed link shows the kind of
// its target.
std::string Kind(mode_t mode) {
  return S_ISLNK(mode) ? "link" : S_ISDIR(mode) ? "directory" : S_ISREG(mode) ? "file" : "other";
}

// Reports what the open reached, not the descriptor's number, which may differ between the two
// file systems; the descriptor is closed again, so no probe leaves one open.
Answer Opened(int fd) {
  if (fd < 0) return {-1, errno, ""};
  struct stat st;
  sys::fstat(fd, &st);
  sys::close(fd);
  return {0, 0, Kind(st.st_mode)};
}

Answer Status(const char* path, int flags) {
  struct stat st;
  if (sys::fstatat(AT_FDCWD, path, &st, flags) != 0) return {-1, errno, ""};
  return {0, 0, Kind(st.st_mode)};
}

Answer LinkText(const char* path) {
  char target[64];
  // readlink writes no terminating null, so the text is cut at the returned length; the targets
  // used here are at most four characters.
  ssize_t n = sys::readlink(path, target, sizeof target);
  if (n < 0) return {-1, errno, ""};
  return {0, 0, std::string(target, static_cast<size_t>(n))};
}

Answer RealPath(const char* path, const std::string& root) {
  char resolved[PATH_MAX];
  if (!sys::realpath(path, resolved)) return {-1, errno, ""};
  std::string text = resolved;
  // Cuts the scratch root off, so that both sides give the same text: root + "/D/F" becomes
  // "/D/F", while in memory the root is empty and nothing is cut.
  return {0, 0, text.starts_with(root) ? text.substr(root.size()) : text};
}

// The order counts: the last two probes remove L and rename DL, which earlier ones still need, and
// the test picks out answers 1, 6 and 14 by position.
const struct {
  const char* what;
  std::function<Answer(const std::string& root)> call;
} kProbes[] = {
    {"open through a link", [](auto&) { return Opened(sys::open("L", O_RDONLY)); }},
    {"open refusing a link", [](auto&) { return Opened(sys::open("L", O_RDONLY | O_NOFOLLOW)); }},
    {"open through a dangling link", [](auto&) { return Opened(sys::open("G", O_RDONLY)); }},
    {"open through a loop", [](auto&) { return Opened(sys::open("A", O_RDONLY)); }},
    {"a link on the way", [](auto&) { return Opened(sys::open("DL/F", O_RDONLY | O_NOFOLLOW)); }},
    {"exclusive create on a link",
     [](auto&) { return Opened(sys::open("G", O_WRONLY | O_CREAT | O_EXCL, 0600)); }},
    {"status of a link", [](auto&) { return Status("L", AT_SYMLINK_NOFOLLOW); }},
    {"status through a link", [](auto&) { return Status("L", 0); }},
    {"status through a dangling link", [](auto&) { return Status("G", 0); }},
    {"status of a directory link", [](auto&) { return Status("DL", AT_SYMLINK_NOFOLLOW); }},
    {"status through a directory link", [](auto&) { return Status("DL", 0); }},
    {"status through a loop", [](auto&) { return Status("A", 0); }},
    {"a link's text", [](auto&) { return LinkText("L"); }},
    {"a file's link text", [](auto&) { return LinkText("D/F"); }},
    {"the real path", [](const std::string& root) { return RealPath("DL/../DL/F", root); }},
    {"the real path of a loop", [](const std::string& root) { return RealPath("A", root); }},
    {"the link goes, not its file",
     [](auto&) { return sys::unlink("L") == 0 ? Status("D/F", 0) : Answer{-1, errno, ""}; }},
    {"a rename moves the link", [](auto&) {
       // Looked at without following: "link" shows that DL itself moved, not the directory it
       // points to.
       return sys::rename("DL", "D2") == 0 ? Status("D2", AT_SYMLINK_NOFOLLOW) : Answer{-1, errno, ""};
     }},
};

class MemoryFsTest : public test::PlatformTest {
 protected:
  // Runs the probes in order on whichever file system is in use, so that answer i belongs to
  // kProbes[i].
  std::vector<Answer> Ask(const std::string& root) {
    std::vector<Answer> answers;
    for (const auto& probe : kProbes) answers.push_back(probe.call(root));
    return answers;
  }
};

TEST_F(MemoryFsTest, LinksAnswerAsOnTheDisk) {
  test::MakeDirs(Path("D"));
  test::WriteFile(Path("D/F"), "f");
  // L leads to a file, G to nothing, A and B to each other, and DL to a directory.
  for (auto [name, target] : {std::pair{"L", "D/F"}, {"G", "NONE"}, {"A", "B"}, {"B", "A"}, {"DL", "D"}})
    ASSERT_EQ(symlink(target, Path(name).c_str()), 0);
  // Asked before the switch to memory, which redirects the same calls.
  std::vector<Answer> disk = Ask(scratch.root);

  test::UseMemoryFs();
  test::MemoryDirectory("/D");
  test::MemoryFile("/D/F", "f");
  // The same targets as on the disk, since a link's text is compared too.
  for (auto [name, target] : {std::pair{"/L", "D/F"}, {"/G", "NONE"}, {"/A", "B"}, {"/B", "A"}, {"/DL", "D"}})
    test::MemorySymlink(name, target);
  std::vector<Answer> memory = Ask("");
  test::StopUsingMemoryFs();

  for (size_t i = 0; i < std::size(kProbes); ++i) {
    EXPECT_EQ(memory[i].result, disk[i].result) << kProbes[i].what;
    EXPECT_EQ(memory[i].error, disk[i].error) << kProbes[i].what;
    EXPECT_EQ(memory[i].seen, disk[i].seen) << kProbes[i].what;
  }
  // The disk's own answers, so that the comparison compares something.
  EXPECT_EQ(disk[1].error, ELOOP);
  EXPECT_EQ(disk[6].seen, "link");
  // DL leads to D, ".." from there to the root, and DL to D again, which leaves /D/F.
  EXPECT_EQ(disk[14].seen, "/D/F");
}

}  // namespace
}  // namespace skav::platform
