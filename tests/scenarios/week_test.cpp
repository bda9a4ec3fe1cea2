// SPDX-License-Identifier: GPL-2.0-or-later
// DUP7 runs on the sample BBS over ten days: records age day by day, a duplicate writes no record
// of its own, and seven days after it was written a record is purged, so that the same file is
// new again.
#include "support/scenario_lines.h"

namespace skav {
namespace {

using test::At;
using test::Record;
using test::Texts;
namespace sample = test::sample;

// One morning's run: its lines in the system log, the index it leaves and what it did to the
// tree.
void ExpectRun(test::SampleBbs& bbs, const At& at, const test::DupBody& log, const Texts& index,
               const test::TreeChanges& changes) {
  SCOPED_TRACE(at.clock);
  test::ExpectChanges(test::RunAt(bbs, at.clock, {"DUP7"}), changes);
  EXPECT_EQ(bbs.NewLines("BBS/LOGS/SKAV.LOG"), test::DupLog(at, "DUP7", log));
  EXPECT_EQ(bbs.Lines("BBS/IDX/SKAV.IDX"), index);
}

Texts Joined(Texts first, const Texts& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

TEST(Scenario, AWeekOfRunsAgesAndPurgesTheIndex) {
  test::SampleBbs bbs;
  const Texts firstSession = test::RunFirstSession(bbs);

  // The hub sends FILES.ZIP again: a duplicate, deleted, and no record is written for it.
  bbs.Arrive("FILES.ZIP");
  ExpectRun(
      bbs, {"Sunday", "02-13-1994 06:30:00"},
      {.pass = {test::DeletedDuplicate("FILES.ZIP")}, .counts = {0, 1, 0, 0}}, firstSession,
      {.deleted = {"FIDO/IN/FILES.ZIP"}, .written = {"BBS/IDX/BACKUP.IDX", "BBS/LOGS/SKAV.LOG"}});

  const test::DirEntry tuesdayMail{"0000FFFF.TU2", 33, "02-15-94", "02:10"};
  bbs.Put("FIDO/IN/0000FFFF.TU2", "Mail archive, Tuesday, week two\r\n", "02-15-1994 02:10");
  const At tuesday{"Tuesday", "02-15-1994 06:30:00"};
  const Texts afterTuesday = Joined({Record(tuesdayMail, "New", tuesday)}, firstSession);
  ExpectRun(bbs, tuesday, {.pass = {test::MovedToHold(tuesdayMail)}, .counts = {1, 0, 0, 0}},
            afterTuesday,
            {.moved = {"FIDO/IN/0000FFFF.TU2 -> FIDO/HOLD/0000FFFF.TU2"},
             .written = {"BBS/IDX/SKAV.IDX", "BBS/LOGS/SKAV.LOG"}});

  // Six days after the first session its records still decide.
  bbs.Arrive("FILES.ZIP");
  ExpectRun(
      bbs, {"Friday", "02-18-1994 06:30:00"},
      {.pass = {test::DeletedDuplicate("FILES.ZIP")}, .counts = {0, 1, 0, 0}}, afterTuesday,
      {.deleted = {"FIDO/IN/FILES.ZIP"}, .written = {"BBS/IDX/BACKUP.IDX", "BBS/LOGS/SKAV.LOG"}});

  // Seven days after, they are purged: FILES.ZIP is new again (the sysop has taken the first
  // copy out of the hold directory meanwhile).
  bbs.Remove("FIDO/HOLD/FILES.ZIP");
  bbs.Arrive("FILES.ZIP");
  const At saturdayAfter{"Saturday", "02-19-1994 06:30:00"};
  const Texts afterSaturday = {Record(sample::kFiles, "New", saturdayAfter),
                               Record(tuesdayMail, "New", tuesday)};
  ExpectRun(bbs, saturdayAfter,
            {.pass = {test::MovedToHold(sample::kFiles)}, .counts = {1, 0, 0, 0}}, afterSaturday,
            {.moved = {"FIDO/IN/FILES.ZIP -> FIDO/HOLD/FILES.ZIP"},
             .written = {"BBS/IDX/BACKUP.IDX", "BBS/IDX/SKAV.IDX", "BBS/LOGS/SKAV.LOG"}});
  EXPECT_EQ(bbs.Lines("BBS/IDX/BACKUP.IDX"), Texts{Record(tuesdayMail, "New", tuesday)});

  // Nothing arrives; the Tuesday record goes a week after it was written.
  ExpectRun(bbs, {"Tuesday", "02-22-1994 06:30:00"}, {.counts = {0, 0, 0, 0}},
            {Record(sample::kFiles, "New", saturdayAfter)},
            {.written = {"BBS/IDX/BACKUP.IDX", "BBS/IDX/SKAV.IDX", "BBS/LOGS/SKAV.LOG"}});
  EXPECT_EQ(bbs.Lines("BBS/IDX/BACKUP.IDX"), bbs.Lines("BBS/IDX/SKAV.IDX"));

  // All week one name stayed awaited, and no run fell into the evening window.
  EXPECT_EQ(bbs.Lines("BBS/IDX/RECEIVED.NOT"), Texts{"GAMES.ZIP"});
  EXPECT_FALSE(bbs.Exists("BBS/SEM/RUNBBS.NOW"));
}

}  // namespace
}  // namespace skav
