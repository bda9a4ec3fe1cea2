// SPDX-License-Identifier: GPL-2.0-or-later
// The system log: open for appending from the run header to the shutdown; the passes of the run
// append their lines to it in the order in which they write them.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace skav {

// Appends one line to the open system log; a failure ends the run with the failure line.
void WriteSystemLog(std::string_view line);

}  // namespace skav
