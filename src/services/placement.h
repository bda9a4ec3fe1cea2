// Placing a file, as the DUP and the MOV pass both do: the size-checked copy and the
// safe-directory alarm. A copy names the cause of its failure; as a defence, it counts only when
// its destination then holds a file of the source's size.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace skav {

// What a copy found: the copy's code, the source before it, the destination after it.
struct CopyOutcome {
  platform::FileErrorCode code = platform::kOk;
  platform::FileInfo source;
  platform::FileInfo copy;
};

// Copies `from` to the file `to`, never over an existing file (kFileExists), then looks at the
// copy.
CopyOutcome CopyChecked(const std::string& from, const std::string& to);

// Why the copy did not arrive, empty when it did: the copy's failure ("Disk full (61)"), or, for
// a copy that reported success but is no file of the source's size, "N of M bytes arrived".
std::string CopyFailure(const CopyOutcome& outcome);

// Appends one line for a file placed in the safe directory to INDEX_DIR + "S-ALARM.MSG", opened
// and closed around the line so that it is on disk when the call returns. A failure to write it
// is shown and logged, and the run goes on.
void WriteSafeAlarm(std::string_view fileName);

}  // namespace skav
