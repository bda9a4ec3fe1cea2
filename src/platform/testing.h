// SPDX-License-Identifier: GPL-2.0-or-later
// The platform's functions that only the tests call: looks at locks and arrivals one part at
// a time, and the plain exclusive create that the locked files are built on.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace skav::platform {

// Looks whether a live run holds the file's lock. Stale is found by taking the lock for an
// instant, so a run that means to go on uses TakeOverStaleLock instead.
LockProbe ProbeLock(std::string_view dosPath);

// True while this run holds the lock of its locked file.
bool HoldsLock();

// Creates an empty file only when no file of that name exists, in one step (atomic), and closes
// it again: kFileExists when it is already there. Two runs can never both create it.
FileErrorCode CreateNewFile(std::string_view dosPath);

// True when another process holds the regular file open for writing: Linux refuses a read lease
// on it; where leases are refused (not the file's owner, no CAP_LEASE, a file system without
// them) the descriptors of the other processes in /proc are looked through instead.
bool IsOpenForWriting(std::string_view dosPath);

// The /proc look alone (what IsOpenForWriting falls back to). Processes of other users whose
// descriptors cannot be read are not seen.
bool FoundOpenForWriting(std::string_view dosPath);

// Seconds from the file's last change to now on the host's real clock, never the fixed clock of
// SKAV_CLOCK; negative for a time in the future. The last change is the modification time, or
// the status-change time when that is later than the file's arrival can explain: more than a
// second after the directory's time as the run first read its names (WatchDirectory), which a
// writer that sets the modification time back cannot hide. False when the path is no regular
// file.
bool SecondsSinceModified(std::string_view dosPath, double& seconds);

}  // namespace skav::platform
