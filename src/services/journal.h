// SPDX-License-Identifier: GPL-2.0-or-later
// Journals: the notes of one pass in one file. Where a pass notes a step for each file it
// handles (the record of a file on its way), one note file per file costs a create, a write and
// a rename each; a journal is opened once, takes one write per file before the file's step, and
// is removed once when the pass is done. It reaches the disk with the pass's group syncs
// (platform::SyncChanges), never one entry at a time.
//
// A journal is a text file of INDEX_DIR, of entries one after another; an entry is its header
// line "ENTRY n", its n lines, and the line "END":
//   ENTRY 6
//   C:\BBS\IDX\SKAV.IDX
//   ...
//   END
// An entry without its "END" (a run killed, or the power cut, while it was written; a full disk)
// is left out when the journal is read, as a note cut short would be; nothing after it counts.
// The journal is created exclusively (never over or through another file of that name) and
// writable by its owner alone, and it is read under the rules of notes (ReadNote): only when the
// run's own user alone can have written it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "services/notes.h"

namespace skav {

struct Journal {
  std::string path;  // the DOS path of the journal
  platform::TextFile file;
  bool created = false;  // the journal is there, open (it is created with its first entry)
};

// Appends one entry of `lines` to the journal at `journal.path`, in one write; the journal is
// created with the first. A journal of that name already there (a killed run's that no recovery
// has read) is not written into: kFileExists.
std::optional<platform::Failure> AppendJournalEntry(Journal& journal,
                                                    const std::vector<std::string>& lines);

// Closes the journal and removes it: every step it notes is done. Nothing when none was created.
std::optional<platform::Failure> ClearJournal(Journal& journal);

struct JournalRead {
  Note::State state = Note::State::Absent;  // as ReadNote gives it
  std::vector<std::vector<std::string>> entries;  // the whole entries, in their order
  bool cutShort = false;  // something after the last whole entry: an entry cut short
};

// Reads the journal at `path` as ReadNote reads a note (reported and not read when another user
// may have written it, or when it cannot be read), and splits it into its entries.
JournalRead ReadJournal(const std::string& path);

// The entries of a journal's lines (as ReadNote gives them); `cutShort` is set when lines are
// left after the last whole entry.
std::vector<std::vector<std::string>> JournalEntries(const std::vector<std::string>& lines,
                                                     bool& cutShort);

}  // namespace skav
