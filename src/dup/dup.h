// SPDX-License-Identifier: GPL-2.0-or-later
// Duplicate checking (DUP): the index prepared (what an interrupted run left finished, the old
// records purged by age), every inbound file checked against the records kept from earlier runs
// and sent on, counted and recorded, and the summary with the kept records merged back.
//
// The index holds one 79-character record per file that a DUP run let through, changed or
// diverted. While the run checks, the kept records wait in INDEX_DIR "BACKUP.IDX", and
// "BACKUP.OWN" notes which index they belong to and how far the run got; the records of the
// files on their way are journaled in "SKAVDUP.JNL". The next DUP run finishes what either says
// an interrupted run left undone.
#pragma once

namespace skav {

// The whole DUP check: PrepareIndex, the pass over the inbound directory, the summary.
void RunDup();

}  // namespace skav
