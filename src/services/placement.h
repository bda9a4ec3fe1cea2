// Placing a file, as the DUP and the MOV pass both do: the size-checked copy and the
// safe-directory alarm. A copy runs through the command interpreter, which reports nothing back,
// so it counts only when its destination then holds a file of the source's size.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace skav {

// What a copy found: the source before it, the destination after it.
struct CopyOutcome {
  platform::FileInfo source;
  platform::FileInfo copy;
};

// COPY `from` `target` > NUL (`target` a file or a directory, see CopyDestination), then the
// copy looked at as `to`.
CopyOutcome CopyChecked(const std::string& from, std::string_view target, const std::string& to);

// True when the copy is a file (not a directory) of the source's size.
bool CopyArrived(const CopyOutcome& outcome);

// A directory as COPY's destination: without its trailing separator, except for a root ("C:",
// ""), which without it would name the current directory.
std::string CopyDestination(std::string_view directory);

// Appends one line for a file placed in the safe directory to INDEX_DIR + "S-ALARM.MSG", opened
// and closed around the line so that it is on disk when the call returns. A failure to write it
// is shown and logged, and the run goes on.
void WriteSafeAlarm(std::string_view fileName);

}  // namespace skav
