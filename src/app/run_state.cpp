// The run's state, emptied for a fresh run.
#include "app/app.h"
#include "config/config.h"
#include "dup/dup.h"
#include "services/calendar.h"
#include "services/system_log.h"

namespace skav {

void ResetRunState() {
  settings = RunSettings{};
  today = TodayValues{};
  checkState = CheckState{};
  platform::Close(SystemLog);
  SystemLog.path.clear();
  ResetDupState();
}

}  // namespace skav
