// SPDX-License-Identifier: GPL-2.0-or-later
// The configuration reader over any configuration file. The input's first line is the command
// tail (its switches replace the values of keys), the rest is the file "SKAV.CFG".
// ReadConfiguration reads it and runs the write checks on every directory and log it names.
#include "app/app.h"
#include "config/config.h"
#include "fuzz_support.h"

namespace skav {
namespace {

bool IsDirectorySetting(const std::string& dir) {
  return dir.empty() || dir.back() == '\\' || dir.back() == '/';
}

// What every configuration gives, whatever its lines.
void CheckSettingsShape() {
  for (const std::string* dir :
       {&ctx.settings.SATELITE_IN, &ctx.settings.HOLD_DIR, &ctx.settings.TOSS_DIR,
        &ctx.settings.SAFE_DIR, &ctx.settings.INDEX_DIR, &ctx.settings.LOG_DIR,
        &ctx.settings.SEM_DIR, &ctx.settings.UNK_DIR})
    fuzz::Require(IsDirectorySetting(*dir), "a directory setting ends in a separator");
  fuzz::Require(!ctx.settings.HOLD_DIR.empty(), "HOLD_DIR is completed");
  fuzz::Require(ctx.settings.BBS_NAME.size() <= 70, "BBS_NAME keeps at most 70 characters");
  fuzz::Require(ctx.settings.LOG_SIZE >= 0, "LOG_SIZE is never negative");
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
  ReadCommandLine(tail);
  ctx.settings.DirLayout = "M62";
  ctx.settings.ConfigPath = "SKAV.CFG";
  platform::TextFile config;
  fuzz::Require(!platform::OpenForReading(config, "SKAV.CFG"),
                "opening the configuration file");
  std::optional<platform::Failure> failed;
  fuzz::RunGuarded([&] { failed = ReadConfiguration(config); });
  fuzz::Require(!failed, "a plain file reads without error");
  CheckSettingsShape();
  return 0;
}
