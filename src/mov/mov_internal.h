// SPDX-License-Identifier: GPL-2.0-or-later
// The MOV pass's own steps that its files share with one another and with their tests.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "services/arrival.h"
#include "services/placement.h"

namespace skav {

// The sources of copies to another drive, deleted together once the copies are on the disk.
//
// A copy across drives and the delete of its source are two steps on two file systems; a power
// cut can keep the delete and lose the copy's bytes when the delete comes first to the disk.
// So the copies of a pass are made first, each named in INDEX_DIR "SKAVMOV.NOT" before it is
// counted, then one sync of each drive the pass changed makes them durable, and only then do
// the sources go. A run killed in between leaves the note: the next MOV run deletes each
// source whose noted copy is still whole where it went.
struct SourceDeletes {
  struct Pending {
    std::string origination;  // where the source is, for the line of a failure
    std::string name;         // its DOS name
    CopyOutcome made;         // the copy, taken back when its source cannot go
  };
  std::vector<Pending> pending;
  platform::TextFile note;  // open while copies wait for their sources' deletes
  bool noteRefused = false; // the note could not be made: each source goes after its copy
};

// What one MOV pass keeps while it works through its listing.
struct MovRun {
  SourceDeletes deletes;
  // INDEX_DIR "SKAVTIC.NOT", open while the pass moves TIC pairs: one record appended for each
  // pair before it is announced and moved (see tic_pairs.cpp).
  platform::TextFile pairJournal;
  // INDEX_DIR "STIC.MSG", open for appending from the pass's first entry to the loop's end.
  platform::TextFile posting;
};

// INDEX_DIR + "SKAVMOV.NOT".
std::string CopiesNotePath();

// Notes a whole copy whose source is to go later; false when the note cannot take it (then the
// caller deletes the source at once, as it would without a note).
bool DeferSourceDelete(SourceDeletes& deletes, const std::string& origination,
                       const std::string& name, const CopyOutcome& made);

// Syncs the copies, then deletes their sources. A source that cannot go now takes its copy back
// and is shown and logged as a failed copy; the number of those is returned, for the count.
long DeleteDeferredSources(SourceDeletes& deletes);

// At the start of a MOV run: the sources that a killed run copied and did not delete go, once
// their copies, still whole, are synced.
void CompleteNotedCopies();

struct TicInfo;

// Moves one TIC pair: noted in the pass's journal, announced with -P, then the TIC file and, when
// it went, the data file. Nothing moves once the posting message cannot be written. A pair moves
// only whole: when the destination (TOSS_DIR) already holds the TIC file's name or the data
// file's (under the name it arrives as), nothing is done and that name is returned, for the pair
// to wait until the tosser has taken the older file; empty otherwise.
// `ticSeen` and `dataSeen` are the looks just taken at both files (their identities and aliases).
std::string MoveNotedPair(MovRun& run, const std::string& ticName, const TicInfo& tic,
                          const std::string& listingLine, const ArrivalCheck& ticSeen,
                          const ArrivalCheck& dataSeen);

// At the end of the loop: the journal of the pairs goes, unless a pair's announcement was cut
// short (the next run finishes it).
void EndPairNotes(MovRun& run);

// The line of a file that stays in the origination, shown and logged (Op=Fail).
void ShowFileStays(std::string_view origination, std::string_view name, const std::string& why);

}  // namespace skav
