// SPDX-License-Identifier: GPL-2.0-or-later
// The system log.
#include "services/system_log.h"

#include "services/run_context.h"
#include "services/text.h"

namespace skav {

// Formats operation lines from a date text and a time text taken at the call, and appends them to
// the log held in ctx, which has to be open by then.
void WriteSystemLog(std::string_view line) {
  platform::Must(platform::WriteLine(ctx.systemLog, line));
}

std::string OpLine(std::string_view op, std::string_view text) {
  return " " + ShortDate(platform::DateText()) + " " + HourMinute(platform::TimeText()) + " Op=" +
         std::string(op) + " " + std::string(text);
}

void WriteOpLine(std::string_view op, std::string_view text) { WriteSystemLog(OpLine(op, text)); }

}  // namespace skav
