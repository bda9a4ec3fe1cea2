// ReadTicFile over any TIC file. The hold directory holds the TIC file X.TIC and one data file,
// DATA.ZIP (a TIC file may name either). Whatever the TIC file says, the data file found is a plain DOS name present in the
// hold directory, or none; the area is upper case; no description line is longer than 71.
#include "config/config.h"
#include "fuzz_support.h"
#include "mov/mov.h"
#include "services/system_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace skav;
  std::string_view input = fuzz::InputText(data, size);
  fuzz::InputRun run({"HOLD"});
  run.WriteFile("HOLD/X.TIC", input);
  run.WriteFile("HOLD/DATA.ZIP", "data");
  ctx.settings.HOLD_DIR = "C:\\HOLD\\";
  fuzz::Require(platform::OpenForAppending(ctx.systemLog, "C:\\SKAV.LOG") == platform::kOk,
                "opening the system log");
  fuzz::RunGuarded([] { ReadTicFile("X.TIC"); });
  platform::Close(ctx.systemLog);
  const std::string& found = ticInfo.dataFile;
  fuzz::Require(found.empty() || (IsPlainFileName(found) && (found == "DATA.ZIP" || found == "X.TIC")),
                "the data file is a plain name present in the hold directory");
  for (char c : ticInfo.area) fuzz::Require(c < 'a' || c > 'z', "the area is upper case");
  for (const std::string& line : ticInfo.description)
    fuzz::Require(line.size() <= 71, "a description line holds at most 71 characters");
  return 0;
}
