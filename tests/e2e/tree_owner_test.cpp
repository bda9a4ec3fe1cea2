// SPDX-License-Identifier: GPL-2.0-or-later
// A run started as root on a tree that another user owns (INDEX_DIR's owner, such as ftn) runs
// as that user, so that the timer's, cron's and binkd's runs, which run as that user, can still
// write every file it leaves. A tree of root's works as before.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "support/bbs.h"

namespace skav {
namespace {

// Every entry below `root` but the test harness's own hidden output files, with its owner.
void ForEachEntry(const std::string& root, const std::function<void(const std::string&, uid_t)>& f) {
  for (const std::string& name : test::ListDir(root)) {
    if (name == ".program-output" || name == ".program-errors" || name == ".screen-dump") continue;
    std::string path = root + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    f(path, st.st_uid);
    if (S_ISDIR(st.st_mode)) ForEachEntry(path, f);
  }
}

struct FtnTree {
  test::Bbs bbs;
  const struct passwd* ftn = getpwnam("ftn");
  void GiveToFtn() const {
    ForEachEntry(bbs.scratch.root, [&](const std::string& path, uid_t) {
      ASSERT_EQ(lchown(path.c_str(), ftn->pw_uid, ftn->pw_gid), 0) << path;
    });
    ASSERT_EQ(chown(bbs.scratch.root.c_str(), ftn->pw_uid, ftn->pw_gid), 0);
    chmod(bbs.scratch.root.c_str(), 0755);
  }
  std::vector<std::string> Environment() const {
    return {"SKAV_DRIVE_C=" + bbs.scratch.root, "SKAV_PAUSE=0", "SKAV_CLOCK=" + bbs.clock,
            "PATH=/usr/bin:/bin"};
  }
};

#define SKIP_WITHOUT_ROOT_AND_FTN(tree)                                     \
  if (geteuid() != 0) GTEST_SKIP() << "needs root";                         \
  if ((tree).ftn == nullptr) GTEST_SKIP() << "there is no user ftn";        \
  if (access("/usr/sbin/runuser", X_OK) != 0) GTEST_SKIP() << "no runuser"

TEST(TreeOwner, RootRunOnAnFtnTreeRunsAsFtnAndFtnsNextRunWorks) {
  FtnTree tree;
  SKIP_WITHOUT_ROOT_AND_FTN(tree);
  const uid_t ftnUid = tree.ftn->pw_uid;
  tree.bbs.WriteFile("BBS/IN/NODELIST.A45", "the nodelist");
  test::SetTime(tree.bbs.Host("BBS/IN/NODELIST.A45"), "02-10-1994 08:00");  // settled
  tree.bbs.WriteFile("BBS/UPLD.LST", "");
  tree.GiveToFtn();
  test::RunResult r = tree.bbs.Run({"DUP7"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(test::HasLines(test::ScreenLines(r.output),
                             {"Running as ftn, the owner of C:\\BBS\\IDX\\."}))
      << r.output;
  EXPECT_TRUE(tree.bbs.Exists("BBS/HOLD/NODELIST.A45"));
  for (const char* made : {"BBS/LOGS/SKAV.LOG", "BBS/LOGS/SMOV.LOG", "BBS/LOGS/UPLDMSTR.LOG",
                           "BBS/IDX/SKAV.IDX"})
    EXPECT_TRUE(tree.bbs.Exists(made)) << made;
  ForEachEntry(tree.bbs.scratch.root, [&](const std::string& path, uid_t owner) {
    EXPECT_EQ(owner, ftnUid) << path;
  });

  // ftn's own run (the timer's, cron's or binkd's) then writes every one of those files.
  tree.bbs.WriteFile("BBS/IN/NODEDIFF.A46", "the difference");
  test::SetTime(tree.bbs.Host("BBS/IN/NODEDIFF.A46"), "02-11-1994 08:00");
  ASSERT_EQ(chown(tree.bbs.Host("BBS/IN/NODEDIFF.A46").c_str(), ftnUid, tree.ftn->pw_gid), 0);
  std::vector<std::string> arguments = {"/usr/sbin/runuser", "-u", "ftn", "--", test::SkavForOtherUsers(),
                                        "DUP7"};
  test::ProgramRun ftnRun =
      test::RunProgram(arguments, tree.Environment(), tree.bbs.Host("BBS"));
  EXPECT_EQ(ftnRun.status, 0) << ftnRun.output << ftnRun.errors;
  EXPECT_TRUE(tree.bbs.Exists("BBS/HOLD/NODEDIFF.A46"));
  EXPECT_EQ(test::CountOf(test::ScreenLines(ftnRun.output),
                          "Running as ftn, the owner of C:\\BBS\\IDX\\."),
            0);
  EXPECT_EQ(tree.bbs.FileLines("BBS/IDX/SKAV.IDX").size(), 2u);
}

// A root that may not change its user (no CAP_SETUID) refuses the run before anything is
// written, and says how to run it.
TEST(TreeOwner, RootThatCannotBecomeTheOwnerRefusesBeforeTouchingAnything) {
  FtnTree tree;
  SKIP_WITHOUT_ROOT_AND_FTN(tree);
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv";
  tree.GiveToFtn();
  std::vector<std::string> arguments = {"/usr/bin/setpriv", "--bounding-set=-setuid,-setgid",
                                        "--", test::SkavForOtherUsers(), "DUP7"};
  test::ProgramRun run = test::RunProgram(arguments, tree.Environment(), tree.bbs.Host("BBS"));
  EXPECT_EQ(run.status, 78) << run.output << run.errors;
  EXPECT_TRUE(test::HasLines(
      test::ScreenLines(run.output),
      {"INDEX_DIR C:\\BBS\\IDX\\ belongs to ftn, and this run cannot become that user: "
       "Permission denied (70). Run SKAV as ftn (sudo -u ftn skav ...)."}))
      << run.output;
  EXPECT_EQ(test::ListDir(tree.bbs.Host("BBS/LOGS")), std::vector<std::string>{});
  EXPECT_EQ(test::ListDir(tree.bbs.Host("BBS/IDX")), std::vector<std::string>{});
}

}  // namespace
}  // namespace skav
