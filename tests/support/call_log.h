// SPDX-License-Identifier: GPL-2.0-or-later
// A log of the host calls a piece of the program makes: a layer of the table of host calls,
// put under the platform's own layers, that notes the name of every call it hands on.
#pragma once

#include <string>
#include <vector>

namespace skav::test {

// Puts the logging layer under the platform's layers, with an empty log.
void LogHostCalls();

// The calls since LogHostCalls, by name ("openat", "rename", "fsync", ...), in order.
const std::vector<std::string>& LoggedCalls();

// Takes the layer away again.
void StopLoggingHostCalls();

}  // namespace skav::test
