// The state of a DUP run.
#include "dup/dup.h"

namespace skav {

DupState dupState;
platform::TextFile DupListing;
KeptRecords keptRecords;

void ResetDupState() {
  dupState = DupState{};
  platform::Close(DupListing);
  keptRecords = KeptRecords{};
}

}  // namespace skav
