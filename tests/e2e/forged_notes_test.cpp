// SPDX-License-Identifier: GPL-2.0-or-later
// Notes planted by another user where INDEX_DIR lets others write (0777, or sticky 1777): each
// kind is named in the system log and not followed, and nothing is deleted, moved or appended
// on its word.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/isolation.h"
#include "support/bbs.h"

namespace skav {
namespace {

using Lines = std::vector<std::string>;

constexpr uid_t kAttacker = 64000;

const std::string kRecord =
    "Y.ZIP                    5 02-11-94  08:00   New  Saturday   02-12-94  21:05:09";

// Each kind of note as a run of this program would write it, naming files it must never touch.
const std::vector<std::pair<std::string, std::string>> kForged = {
    {"SKAVTIC.NOT",
     "C:\\BBS\\HOLD\\\r\nC:\\BBS\\HOLD\\\r\nVICTIM1.ZIP\r\nVICTIM2.ZIP\r\nFREE FREE\r\n"},
    {"SKAVDUP.NOT", "C:\\BBS\\IDX\\SKAV.IDX\r\n" + kRecord +
                        "\r\nC:\\BBS\\IN\\Y.ZIP\r\nC:\\BBS\\HOLD\\Y.ZIP\r\nMOVE\r\n"},
    {"SKAVUPL.NOT", "UPLOADS.LST     9 02-11-94  08:00\r\nFREQTHEM\r\n"},
    {"SKAVMSG.NOT", "C:\\BBS\\IDX\\STIC.MSG\r\n"},
    {"SKAVALM.NOT", "On 02-12-94 at 21:05 VICTIM3.ZIP was placed in the Safe Directory\r\n"
                    "C:\\BBS\\SAFE\\VICTIM4.ZIP\r\nID 1 2 3 4\r\n"},
    {"BACKUP.OWN", "C:\\BBS\\LOGS\\UPLDMSTR.LOG\r\nCHECKING\r\n"},
};

// Files the runs have no business with, and their contents.
const std::vector<std::pair<std::string, std::string>> kVictims = {
    {"BBS/HOLD/VICTIM1.ZIP", "victim 1"},
    {"BBS/HOLD/VICTIM2.ZIP", "victim 2"},
    {"BBS/TOSS/VICTIM3.ZIP", "victim 3"},
    {"BBS/SAFE/VICTIM4.ZIP", "victim 4"},
    {"BBS/IDX/STIC.MSG", "unfinished message\r\n"},
    {"BBS/IDX/S-ALARM.MSG", "an alarm\r\n"},
    {"BBS/IDX/RECEIVED.NOT", "AWAITED.ZIP\r\n"},
    {"BBS/IDX/FREQTHEM.NOW", "REQUESTED.ZIP\r\n"},
    {"BBS/LOGS/UPLDMSTR.LOG", "upload master log\r\n"},
};

// The notes written by the attacker's own process.
bool PlantAsAttacker(const test::Bbs& bbs) {
  std::string result = test::InChild([&] {
    if (setgid(kAttacker) != 0 || setuid(kAttacker) != 0) return std::string("no user");
    for (const auto& [name, text] : kForged) {
      std::ofstream out(bbs.Host("BBS/IDX/" + name), std::ios::binary);
      out << text;
      if (!out) return "cannot write " + name;
    }
    return std::string("planted");
  });
  EXPECT_EQ(result, "planted");
  return result == "planted";
}

TEST(ForgedNotes, NotesOfAnotherUserAreNamedAndNeverFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "a second user needs root to start it";
  for (mode_t mode : {mode_t{0777}, mode_t{01777}}) {
    SCOPED_TRACE(mode == 0777 ? "INDEX_DIR 0777" : "INDEX_DIR 1777");
    test::Bbs bbs;
    for (const auto& [relative, content] : kVictims) bbs.WriteFile(relative, content);
    ASSERT_EQ(chmod(bbs.scratch.root.c_str(), 0711), 0);  // the way to INDEX_DIR
    ASSERT_EQ(chmod(bbs.Host("BBS").c_str(), 0711), 0);
    ASSERT_EQ(chmod(bbs.Host("BBS/IDX").c_str(), mode), 0);
    ASSERT_TRUE(PlantAsAttacker(bbs));
    test::RunResult dup = bbs.Run({"DUP"});
    EXPECT_EQ(dup.status, 0) << dup.output;
    test::RunResult mov = bbs.Run({"MOV", "-fTIC", "-p"});
    EXPECT_EQ(mov.status, 0) << mov.output;
    for (const auto& [relative, content] : kVictims)
      EXPECT_EQ(bbs.Exists(relative) ? test::ReadFile(bbs.Host(relative)) : "(gone)", content)
          << relative;
    for (const std::string& record : bbs.FileLines("BBS/IDX/SKAV.IDX"))
      EXPECT_NE(record, kRecord);
    Lines log = bbs.LogLines();
    for (const auto& [name, text] : kForged)
      EXPECT_GE(test::CountOf(log, " Note C:\\BBS\\IDX\\" + name +
                                       " not followed: it belongs to user 64000, not to this "
                                       "run's user 0"),
                1)
          << name;
  }
}

}  // namespace
}  // namespace skav
