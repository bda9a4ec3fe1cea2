// Duplicate checking (DUP): the duplicate index, the check pass over the inbound directory, the
// run summary, and the safe-directory alarm that the MOV file operations raise too.
#pragma once

#include <string_view>

namespace skav {

// Purges the index by age into BACKUP.IDX at the start of the duplicate check.
void PrepareIndex();

// Gives every inbound file its outcome: duplicate, changed, new, or stopped overwrite.
void RunDupPass();

// Shows and logs the counts, merges the kept index records back, warns when nothing moved.
void ShowDupSummary();

// Appends one line for a file placed in the safe directory to INDEX_DIR + "S-ALARM.MSG".
// A failure to write it is shown and logged, and the run goes on.
void WriteSafeAlarm(std::string_view fileName);

}  // namespace skav
