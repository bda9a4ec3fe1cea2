// Which DOS is running, and so which column layout DIR output has: the lines that VER writes,
// each looked up in the VER line table.
#include "app/app.h"
#include "config/config.h"
#include "services/text.h"

namespace skav {

namespace {

constexpr const char* kScratch = "SKAV.TMP";

// SKAV.TMP could not be opened after VER: name the reason the command could not create it,
// which is what the operator has to mend.
[[noreturn]] void FailOnMissingScratch(platform::FileErrorCode openCode) {
  platform::TextFile probe;
  platform::FileErrorCode created = platform::OpenForWriting(probe, kScratch);
  if (created != platform::kOk) platform::FailRun(created, "creating", kScratch);
  platform::Close(probe);
  platform::DeleteFile(kScratch);
  platform::FailRun(openCode, "opening", kScratch);
}

}  // namespace

void DetectDirLayout() {
  ctx.settings.DirLayout.clear();
  platform::RunCommand("VER > SKAV.TMP");
  platform::TextFile file;
  if (platform::FileErrorCode code = platform::OpenForReading(file, kScratch))
    FailOnMissingScratch(code);
  std::string line;
  while (platform::ReadLine(file, line))
    ctx.settings.DirLayout = platform::VerTableCode(UpperCase(line), ctx.settings.DirLayout);
  platform::Must(file.error, "reading", kScratch);
  platform::Must(platform::Close(file), "closing", kScratch);
  platform::Must(platform::DeleteFile(kScratch), "deleting", kScratch);
}

}  // namespace skav
