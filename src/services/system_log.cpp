// The system log.
#include "services/system_log.h"

namespace skav {

platform::TextFile SystemLog;

void WriteSystemLog(std::string_view line) {
  platform::Must(platform::WriteLine(SystemLog, line), "writing", SystemLog.path);
}

}  // namespace skav
