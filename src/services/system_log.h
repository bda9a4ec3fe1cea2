// SPDX-License-Identifier: GPL-2.0-or-later
// The system log: open for appending from the run header to the shutdown; the passes of the run
// append their lines to it in the order in which they write them.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace skav {

// Appends one line to the open system log; a failure ends the run with the failure line.
void WriteSystemLog(std::string_view line);

// The line of an operation of the MOV pass, stamped now: " mm-dd-yy hh:mm Op=" + op + " " + text
// (" 12-31-26 09:41 Op=Move FILES.ZIP to C:\TOSS\").
std::string OpLine(std::string_view op, std::string_view text);

// Appends OpLine(op, text) to the system log.
void WriteOpLine(std::string_view op, std::string_view text);

}  // namespace skav
