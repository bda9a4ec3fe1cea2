// SPDX-License-Identifier: GPL-2.0-or-later
// Journals of a pass: created once, one write per entry, removed once.
#include "services/journal.h"

#include <charconv>

namespace skav {

namespace {

// The blank belongs to the header, so what follows it in a line is the count alone: "ENTRY 6"
// leaves "6" for ReadEntryHeader.
constexpr std::string_view kEntryHeader = "ENTRY ";
constexpr std::string_view kEntryEnd = "END";

// The journal under a scratch name first (exclusive, its owner's alone); it is given its name
// with its first entry (NameJournal), so that it is never seen empty.
std::optional<platform::Failure> CreateJournal(Journal& journal, std::string& scratch) {
  if (std::optional<platform::Failure> failed =
          platform::OpenScratchFile(journal.file, journal.path, scratch))
    return platform::Failure{failed->code, "creating a scratch file for", journal.path};
  // Done before the first line is written. ReadNote follows no file that group or others can
  // write, so a journal with wider permissions could not be read back.
  if (std::optional<platform::Failure> failed = platform::RefuseOthersWrite(journal.file)) {
    platform::Close(journal.file);
    platform::DeleteFile(scratch);
    return platform::Failure{failed->code, "creating", journal.path};
  }
  return std::nullopt;
}

// A rename that never replaces: a journal already there stays untouched.
std::optional<platform::Failure> NameJournal(Journal& journal, const std::string& scratch) {
  if (std::optional<platform::Failure> failed = platform::RenameFile(scratch, journal.path)) {
    platform::Close(journal.file);
    platform::DeleteFile(scratch);
    return platform::Failure{failed->code, "creating", journal.path};
  }
  // Set only once the rename has succeeded. Until then the file exists under its scratch name
  // alone, and whichever step fails has to close and delete it.
  journal.created = true;
  return std::nullopt;
}

// The number of an entry header's lines; false for a line that is no header.
bool ReadEntryHeader(std::string_view line, size_t& count) {
  if (!line.starts_with(kEntryHeader)) return false;
  std::string_view digits = line.substr(kEntryHeader.size());
  // The number must fill the rest of the line: "ENTRY 6x", "ENTRY -1" and a number too large for
  // size_t are all refused, so a damaged header ends the reading.
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  return error == std::errc() && end == digits.data() + digits.size() && !digits.empty();
}

}  // namespace

std::optional<platform::Failure> AppendJournalEntry(Journal& journal,
                                                    const std::vector<std::string>& lines) {
  std::string scratch;
  if (!journal.created)
    if (auto failed = CreateJournal(journal, scratch)) return failed;
  // From here the first failure stops all further writes, because each later step runs only while
  // the code is still kOk.
  platform::FileErrorCode code = platform::CodeOf(
      platform::WriteLine(journal.file, std::string(kEntryHeader) + std::to_string(lines.size())));
  for (size_t k = 0; code == platform::kOk && k < lines.size(); ++k)
    code = platform::CodeOf(platform::WriteLine(journal.file, lines[k]));
  if (code == platform::kOk) code = platform::CodeOf(platform::WriteLine(journal.file, kEntryEnd));
  if (code == platform::kOk) code = platform::CodeOf(platform::FlushFile(journal.file));
  if (code != platform::kOk) {
    // Only a journal without its name is thrown away here. One already named stays, since its
    // earlier whole entries still count and JournalEntries stops at the broken one.
    if (!journal.created) {
      platform::Close(journal.file);
      platform::DeleteFile(scratch);
    }
    return platform::Failure{code, "writing", journal.path};
  }
  if (journal.created) return std::nullopt;
  return NameJournal(journal, scratch);
}

std::optional<platform::Failure> ClearJournal(Journal& journal) {
  if (!journal.created) return std::nullopt;
  // Cleared before the deletion, so that even a failed one does not leave the journal marked as
  // open after its file was closed.
  journal.created = false;
  platform::Close(journal.file);
  platform::FileErrorCode code = platform::CodeOf(platform::DeleteFile(journal.path));
  if (code != platform::kOk && code != platform::kFileNotFound)
    return platform::Failure{code, "deleting", journal.path};
  return std::nullopt;
}

std::vector<std::vector<std::string>> JournalEntries(const std::vector<std::string>& lines,
                                                     bool& cutShort) {
  std::vector<std::vector<std::string>> entries;
  size_t at = 0;
  size_t count = 0;
  while (at < lines.size() && ReadEntryHeader(lines[at], count) &&
         count < lines.size() - at - 1 && lines[at + 1 + count] == kEntryEnd) {
    entries.emplace_back(lines.begin() + static_cast<long>(at + 1),
                         lines.begin() + static_cast<long>(at + 1 + count));
    at += count + 2;
  }
  cutShort = at < lines.size();
  return entries;
}

JournalRead ReadJournal(const std::string& path) {
  JournalRead read;
  Note note = ReadNote(path);
  read.state = note.state;
  if (note.state == Note::State::Read) read.entries = JournalEntries(note.lines, read.cutShort);
  return read;
}

}  // namespace skav
