// SPDX-License-Identifier: GPL-2.0-or-later
// Inside the platform layer: the dry run (--dry-run), a layer of the table of host calls that
// keeps every change in memory and shows the lines the run writes to its files.
#pragma once

#include <string>
#include <string_view>

#include "platform/host_calls.h"

namespace skav::platform {

// Just over the host: reads from it, changes in memory, later calls seeing them.
HostCalls DryRunLayer(const HostCalls& below);

// Standard output's text in a dry run: each line begins with the mark "dry run: " ("dry run:"
// for an empty one); a line of a file, "dry run <host path>: <line>", is shown as it is.
std::string DryRunMarked(std::string_view text);

}  // namespace skav::platform
