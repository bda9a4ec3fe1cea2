// SPDX-License-Identifier: GPL-2.0-or-later
// The index purge and lookup over any index file. The input's first byte picks the purge age
// (0 to 9), the rest is SKAV.IDX. PrepareIndex keeps a subsequence of the index's lines in
// BACKUP.IDX (all of them with age 0); the first kept record of a name then decides its lookup:
// Duplicate for its own 43 characters; a name that no record has is NotFound. The merge then
// gives an index of exactly the kept lines, each ended by CR LF.
#include <unistd.h>

#include "config/config.h"
#include "dup/dup.h"
#include "fuzz_support.h"
#include "services/calendar.h"
#include "services/run_context.h"
#include "services/system_log.h"

namespace skav {
namespace {

std::vector<std::string> LinesOf(std::string_view path) {
  std::vector<std::string> lines;
  platform::TextFile file;
  if (platform::OpenForReading(file, path)) return lines;
  std::string line;
  while (platform::ReadLine(file, line)) lines.push_back(line);
  return lines;
}

bool IsSubsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  size_t at = 0;
  for (const std::string& line : whole)
    if (at < part.size() && part[at] == line) ++at;
  return at == part.size();
}

}  // namespace
}  // namespace skav

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace skav;
  if (size == 0) return -1;
  int age = data[0] % 10;
  fuzz::InputRun run({"IDX"});
  run.WriteFile("IDX/SKAV.IDX", fuzz::InputText(data + 1, size - 1));
  SwitchesForStartUp() = ParseCommandLine("DUP" + std::to_string(age));
  SettingsForStartUp().INDEX_DIR = "C:\\IDX\\";
  SettingsForStartUp().IndexFile = "C:\\IDX\\SKAV.IDX";
  ComputeToday();
  std::vector<std::string> index = LinesOf("C:\\IDX\\SKAV.IDX");
  fuzz::Require(!platform::OpenForAppending(ctx.systemLog, "C:\\SKAV.LOG"),
                "opening the system log");
  std::shared_ptr<DupRun> dup;
  bool prepared = false;
  fuzz::RunGuarded([&] {
    dup = StartIndexCheck();
    prepared = true;
  });
  platform::Close(ctx.systemLog);
  fuzz::Require(prepared, "the purge of a plain file ends normally");
  std::vector<std::string> kept = LinesOf("C:\\IDX\\BACKUP.IDX");
  fuzz::Require(IsSubsequence(kept, index), "the kept records are index lines in their order");
  if (age == 0) fuzz::RequireSameLines(kept, index, "age 0 keeps every record");
  for (const std::string& record : kept) {
    std::string line = record.substr(0, 43);
    std::string name(NameField(line));
    if (name.empty()) continue;
    bool first = true;
    for (const std::string& earlier : kept) {
      if (&earlier == &record) break;
      if (NameField(earlier) == name) first = false;
    }
    if (first)
      fuzz::Require(IndexLookUp(*dup, line) == LookUpResult::Duplicate,
                    "the first record of a name finds its own listing line");
    break;  // one record's lookup per input keeps the target fast
  }
  bool named = false;
  for (const std::string& record : kept) named |= NameField(record) == "NO-SUCH.NAM";
  fuzz::Require(named || IndexLookUp(*dup, "NO-SUCH.NAM") == LookUpResult::NotFound,
                "a name no record has is not found");
  bool merged = false;
  fuzz::RunGuarded([&] {
    EndIndexCheck(*dup);
    merged = true;
  });
  fuzz::Require(merged, "the merge of the kept records ends normally");
  std::string bytes;
  for (const std::string& record : kept) bytes += record + "\r\n";
  platform::TextFile mergedIndex;
  fuzz::Require(!platform::OpenForReading(mergedIndex, "C:\\IDX\\SKAV.IDX"),
                "the merged index is there");
  std::string got;
  for (;;) {
    size_t at = got.size();
    got.resize(at + 65536);
    ssize_t n = read(mergedIndex.fd, got.data() + at, 65536);
    got.resize(at + static_cast<size_t>(n > 0 ? n : 0));
    if (n <= 0) break;
  }
  fuzz::Require(got == bytes, "the merged index is the kept lines, each ended by CR LF");
  return 0;
}
