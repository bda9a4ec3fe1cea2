// Which DOS is running, and so which column layout DIR output has: the lines that VER writes,
// each looked up in the VER line table.
#include "app/app.h"
#include "config/config.h"
#include "services/text.h"

namespace skav {

namespace {

// What the operator is shown in failure lines: the file VER writes to, whatever scratch name it
// has on the host (two runs started together must not share one file).
constexpr const char* kScratch = "SKAV.TMP";

// VER written into a scratch file of the current directory of this run's own: its DOS path.
std::string WriteVerOutput() {
  std::string scratch;
  platform::Must(platform::CreateScratchFile(kScratch, scratch), "creating", kScratch);
  platform::RunCommand("VER > " + scratch);
  return scratch;
}

}  // namespace

void DetectDirLayout() {
  ctx.settings.DirLayout.clear();
  std::string scratch = WriteVerOutput();
  platform::TextFile file;
  platform::Must(platform::OpenForReading(file, scratch), "opening", kScratch);
  std::string line;
  while (platform::ReadLine(file, line))
    ctx.settings.DirLayout = platform::VerTableCode(UpperCase(line), ctx.settings.DirLayout);
  platform::Must(file.error, "reading", kScratch);
  platform::Must(platform::Close(file), "closing", kScratch);
  platform::Must(platform::DeleteFile(scratch), "deleting", kScratch);
}

}  // namespace skav
