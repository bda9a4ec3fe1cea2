// SPDX-License-Identifier: GPL-2.0-or-later
// Stand-ins for two parts of the host, for the unit tests: bases for the table of host calls
// that hand every call to the host but the ones they replace. Each takes the place of the base
// in use; InitHost keeps it, the fixture's end (PlatformTest) gives the host back.
#pragma once

#include <string>

namespace skav::test {

// What the run writes to standard output is collected instead of written (over the base in
// use, the in-memory file system when it is in use).
void CaptureStandardOutput();
const std::string& CapturedOutput();

// Every lock is refused, as on a file system without locks (ENOLCK).
void RefuseLocks();

}  // namespace skav::test
