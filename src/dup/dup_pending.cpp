// Placeholders until the duplicate check is built: a DUP run goes straight on to the shutdown.
#include "dup/dup.h"

namespace skav {

void PrepareIndex() {}
void RunDupPass() {}
void ShowDupSummary() {}

}  // namespace skav
