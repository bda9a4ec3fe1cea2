// SPDX-License-Identifier: GPL-2.0-or-later
// The system log.
#include "services/system_log.h"

namespace skav {

void WriteSystemLog(std::string_view line) {
  platform::Must(platform::WriteLine(ctx.systemLog, line));
}

}  // namespace skav
