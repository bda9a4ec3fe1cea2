// SPDX-License-Identifier: GPL-2.0-or-later
// The configuration reader over any configuration file. The input's first line is the command
// tail (its switches replace the values of keys), the rest is the file "SKAV.CFG".
// ReadConfiguration reads it and runs the write checks on every directory and log it names.
#include "config/config.h"
#include "fuzz_support.h"

namespace skav {
namespace {

bool IsDirectorySetting(const std::string& dir) {
  return dir.empty() || dir.back() == '\\' || dir.back() == '/';
}

// What every configuration gives, whatever its lines.
void CheckSettingsShape() {
  const RunSettings& s = Settings();
  for (const std::string* dir : {&s.SATELITE_IN, &s.HOLD_DIR, &s.TOSS_DIR, &s.SAFE_DIR,
                                 &s.INDEX_DIR, &s.LOG_DIR, &s.SEM_DIR, &s.UNK_DIR})
    fuzz::Require(IsDirectorySetting(*dir), "a directory setting ends in a separator");
  fuzz::Require(!s.HOLD_DIR.empty(), "HOLD_DIR is completed");
  fuzz::Require(s.BBS_NAME.size() <= 70, "BBS_NAME keeps at most 70 characters");
  fuzz::Require(s.LOG_SIZE >= 0, "LOG_SIZE is never negative");
}

}  // namespace
}  // namespace skav

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace skav;
  std::string_view input = fuzz::InputText(data, size);
  if (fuzz::MayLeaveScratch(input)) return -1;
  size_t lineEnd = input.find('\n');
  std::string_view tail = input.substr(0, lineEnd);
  if (tail.ends_with('\r')) tail.remove_suffix(1);
  std::string_view file = lineEnd == std::string_view::npos ? "" : input.substr(lineEnd + 1);

  fuzz::InputRun run({"BBS/IN", "BBS/HOLD", "BBS/LOGS"});
  run.WriteFile("SKAV.CFG", file);
  SwitchesForStartUp() = ParseCommandLine(tail);
  SettingsForStartUp().DirLayout = "M62";
  SettingsForStartUp().ConfigPath = "SKAV.CFG";
  platform::TextFile config;
  fuzz::Require(!platform::OpenForReading(config, "SKAV.CFG"),
                "opening the configuration file");
  std::optional<platform::Failure> failed;
  fuzz::RunGuarded([&] { failed = ReadConfiguration(config); });
  fuzz::Require(!failed, "a plain file reads without error");
  CheckSettingsShape();
  return 0;
}
