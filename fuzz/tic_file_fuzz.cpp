// SPDX-License-Identifier: GPL-2.0-or-later
// ReadTicFile over any TIC file. The hold directory holds the TIC file X.TIC and two data files,
// DATA.ZIP and the long-named "Long Data.zip" (a TIC file may name any of them). Whatever the TIC
// file says, the data file found is a plain name present in the hold directory (the long one
// under its DOS alias), or none; a data file is found only when any SIZE and CRC lines that can
// be read agree with it; the area is upper case; no description line is longer than 71. A third,
// "DATA.ZIP.1", is binkd's rename of DATA.ZIP: it is found only for a TIC file with a CRC line.
#include "config/config.h"
#include "fuzz_support.h"
#include "mov/mov_internal.h"
#include "services/system_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace skav;
  std::string_view input = fuzz::InputText(data, size);
  fuzz::InputRun run({"HOLD"});
  run.WriteFile("HOLD/X.TIC", input);
  run.WriteFile("HOLD/DATA.ZIP", "data");            // 4 bytes, CRC-32 ADF3F363
  run.WriteFile("HOLD/Long Data.zip", "long data");  // 9 bytes, CRC-32 D69BDF28
  run.WriteFile("HOLD/DATA.ZIP.1", "data!");         // 5 bytes, CRC-32 of its own
  SettingsForStartUp().HOLD_DIR = "C:\\HOLD\\";
  fuzz::Require(!platform::OpenForAppending(ctx.systemLog, "C:\\SKAV.LOG"),
                "opening the system log");
  TicInfo tic;
  fuzz::RunGuarded([&] { tic = ReadTicFile("X.TIC"); });
  platform::Close(ctx.systemLog);
  const std::string& found = tic.dataFile;
  // The long-named file goes by the DOS name under which the hold directory lists it.
  const std::string longName = platform::DosName("C:\\HOLD\\Long Data.zip");
  fuzz::Require(!longName.empty() && platform::IsDosName(longName), "the long name has an alias");
  const std::string renamed = platform::DosName("C:\\HOLD\\DATA.ZIP.1");
  fuzz::Require(found.empty() || (IsPlainFileName(found) &&
                                  (found == "DATA.ZIP" || found == "X.TIC" || found == longName ||
                                   found == renamed)),
                "the data file is a plain name present in the hold directory");
  if (found == renamed) {
    std::string upper(input.substr(0, input.find('\x1A')));
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    fuzz::Require(upper.starts_with("CRC ") || upper.find("\nCRC ") != std::string::npos,
                  "a renamed file is found only by a CRC line");
  }
  if (found == "DATA.ZIP" || found == longName) {
    // The text as the reader sees it: up to a Ctrl-Z, upper case.
    std::string upper(input.substr(0, input.find('\x1A')));
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // The last SIZE line that can be read, when it is not the first line: had it given the
    // other data file's size, the pair would have been kept back.
    size_t at = upper.rfind("\nSIZE ");
    if (at != std::string::npos) {
      size_t end = upper.find('\n', at + 1);
      std::string value = upper.substr(at + 6, end == std::string::npos ? end : end - at - 6);
      if (!value.empty() && value.back() == '\r') value.pop_back();
      value.erase(0, value.find_first_not_of(' '));
      value.erase(value.find_last_not_of(' ') + 1);
      fuzz::Require(value != (found == "DATA.ZIP" ? "9" : "4"),
                    "a data file of the wrong size is kept back");
    }
  }
  for (char c : tic.area) fuzz::Require(c < 'a' || c > 'z', "the area is upper case");
  for (const std::string& line : tic.description)
    fuzz::Require(line.size() <= 71, "a description line holds at most 71 characters");
  return 0;
}
