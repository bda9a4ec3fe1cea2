// SPDX-License-Identifier: GPL-2.0-or-later
// The next run after a MOV killed between its copies to another drive and their sources'
// deletes: a source goes only when its noted copy is still whole where it went.
#include <gtest/gtest.h>

#include <functional>

#include "mov/mov_internal.h"
#include "mov_test_support.h"
#include "services/notes.h"
#include "support/support.h"

namespace skav {
namespace {

class NotedCopiesTest : public test::MovTest {
 protected:
  // HOLD/A.ZIP noted for its copy at `copy`, and copied to D/TOSS/A.ZIP.
  void NoteCopy(const std::string& copy = "D:\\TOSS\\A.ZIP") {
    test::Settings().TOSS_DIR = "D:\\TOSS\\";
    test::WriteFile(Path("HOLD/A.ZIP"), "incoming");
    test::WriteFile(Path("D/TOSS/A.ZIP"), "incoming");  // a copy keeps the source's time
    for (const char* file : {"HOLD/A.ZIP", "D/TOSS/A.ZIP"})
      test::SetTime(Path(file), "02-11-1994 10:00");
    ASSERT_FALSE(WriteNote(CopiesNotePath(),
                           {"C:\\HOLD\\A.ZIP", copy,
                            IdentityLine(IdentityOf(platform::GetFileInfo("C:\\HOLD\\A.ZIP")))}));
  }
};

TEST_F(NotedCopiesTest, ASourceGoesOnlyWhenItsCopyIsWhole) {
  struct Case {
    const char* title;
    std::function<void()> change;
    bool sourceGoes;
  };
  const Case cases[] = {
      {"the copy as made", [] {}, true},
      {"the copy's bytes changed, size and time kept",
       [this] {
         std::string when = "02-11-1994 10:00";
         test::WriteFile(Path("D/TOSS/A.ZIP"), "INCOMING");
         test::SetTime(Path("D/TOSS/A.ZIP"), when);
         test::SetTime(Path("HOLD/A.ZIP"), when);
         platform::FileInfo source = platform::GetFileInfo("C:\\HOLD\\A.ZIP");
         // Noted again with the time the files have now: only the bytes tell them apart.
         ASSERT_FALSE(WriteNote(CopiesNotePath(), {"C:\\HOLD\\A.ZIP", "D:\\TOSS\\A.ZIP",
                                                   IdentityLine(IdentityOf(source))}));
       },
       false},
      {"the copy taken away by the tosser",
       [this] { std::filesystem::remove(Path("D/TOSS/A.ZIP")); }, false},
      {"another file of the source's name arrived",
       [this] { test::WriteFile(Path("HOLD/A.ZIP"), "a newer file"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Fresh();
    NoteCopy();
    c.change();
    CompleteNotedCopies();
    EXPECT_EQ(test::Exists(Path("HOLD/A.ZIP")), !c.sourceGoes);
    EXPECT_FALSE(test::Exists(Path("IDX/SKAVMOV.NOT")));
    std::vector<std::string> log = FileLines("SKAV.LOG");
    if (c.sourceGoes) {
      EXPECT_EQ(log, std::vector<std::string>{" 02-12-94 14:05 Op=Delete C:\\HOLD\\A.ZIP: an "
                                              "interrupted run copied it to D:\\TOSS\\A.ZIP"});
      EXPECT_EQ(test::ReadFile(Path("D/TOSS/A.ZIP")), "incoming");
    } else {
      EXPECT_EQ(log, std::vector<std::string>{});
    }
  }
}

// A note that names a file outside the program's directories deletes nothing.
TEST_F(NotedCopiesTest, ANoteNamingAnotherPlaceIsNotFollowed) {
  test::MakeDirs(Path("ELSE"));
  NoteCopy("C:\\ELSE\\A.ZIP");
  CompleteNotedCopies();
  EXPECT_TRUE(test::Exists(Path("HOLD/A.ZIP")));
  EXPECT_EQ(FileLines("SKAV.LOG"),
            std::vector<std::string>{" Note C:\\IDX\\SKAVMOV.NOT not followed: C:\\ELSE\\A.ZIP is "
                                     "outside HOLD_DIR, TOSS_DIR, SAFE_DIR and INDEX_DIR"});
}

}  // namespace
}  // namespace skav
