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

#include <memory>
#include <string>
#include <string_view>

namespace skav {

// The whole DUP check: PrepareIndex, the pass over the inbound directory, the summary.
void RunDup();

// The index's steps one at a time, for the fuzz target of the index: StartIndexCheck purges the
// index into BACKUP.IDX as a DUP run begins, IndexLookUp looks a listing line up against the
// kept records as the pass does, EndIndexCheck merges them back as the summary does.
struct DupRun;
enum class LookUpResult { NotFound, Duplicate, Changed };
std::shared_ptr<DupRun> StartIndexCheck();
LookUpResult IndexLookUp(DupRun& run, std::string_view listingLine);
void EndIndexCheck(DupRun& run);

// The name field of a listing line or a record: columns 1-12, trailing blanks removed.
std::string_view NameField(std::string_view line);

// A line of the host-name file beside the index (see dup_internal.h), and reading one back;
// false for a line that is no whole entry.
std::string HostNameEntry(std::string_view record, std::string_view hostName);
bool ReadHostNameEntry(std::string_view line, std::string& record, std::string& hostName);

}  // namespace skav
