// SPDX-License-Identifier: GPL-2.0-or-later
// The system log.
#include "services/system_log.h"

#include "services/run_context.h"

namespace skav {

void WriteSystemLog(std::string_view line) {
  platform::Must(platform::WriteLine(ctx.systemLog, line), "writing", ctx.systemLog.path);
}

}  // namespace skav
