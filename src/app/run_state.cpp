// The run's state, emptied for a fresh run.
#include "app/app.h"
#include "config/config.h"
#include "dup/dup.h"
#include "events/events.h"
#include "mov/mov.h"
#include "services/calendar.h"
#include "services/listing.h"
#include "services/system_log.h"

namespace skav {

void ResetRunState() {
  // Assigning a fresh record also resets fields added to it later; state kept outside these
  // records needs its own line here.
  settings = RunSettings{};
  today = TodayValues{};
  checkState = CheckState{};
  ListingTable.fill(std::string());
  ListingCount = 0;
  uploadFacts = UploadFacts{};
  ResetMovState();
  // Closed before its path is cleared.
  platform::Close(SystemLog);
  SystemLog.path.clear();
  ResetDupState();
}

}  // namespace skav
