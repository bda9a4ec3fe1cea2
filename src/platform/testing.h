// SPDX-License-Identifier: GPL-2.0-or-later
// The platform's functions that only the tests call: the fault rule and the power cut of the
// tests, looks at locks and arrivals one part at a time, and the plain exclusive create that the
// locked files are built on. InitHost clears every hook.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace skav::platform {

struct HostCalls;

// The kinds of change to the file system, as the fault rule names them.
enum class Change { Create, Write, Rename, Delete };

// The `nth` change of kind `change` to `path` is refused with `code` instead of being made.
// `path` is a DOS path; one that ends in "\" names every file in that directory, an empty one
// every file. The changes are those of the host calls: a create is an open that may create the
// file (a file opened for writing is created or emptied), a rename (or link) a change to its
// destination, a write one line of a text file (while the rule waits for a write, each line goes
// to the host on its own) or one chunk of a copy. A copy creates a scratch file in the
// destination's directory (a new file of that directory), writes it (chunks of the scratch
// file) and renames it into its place; so does every file the program puts in place whole.
struct FaultRule {
  Change change = Change::Write;
  std::string path;
  int nth = 1;
  FileErrorCode code = kDeviceIoError;
};

// The change layer keeps the rule until it has refused its change (or the next InitHost).
void SetFaultRule(const FaultRule& rule);
void ClearFaultRule();
bool FaultRuleWaiting();

// The power-cut layer under the platform's layers. A file's bytes reach the disk by a sync of
// the file; its names at once (as a journaling file system commits them first) or, without
// `namesAtOnce`, by a sync of each directory they touched; a sync does nothing without
// `syncsWork`.
struct PowerCutRules {
  bool namesAtOnce = true;
  bool syncsWork = true;
};

// Puts the power-cut layer over the base in use (from now on, what is on disk counts as
// durable) and keeps it there, also under a new base (StackHostCalls), until the next InitHost
// or StopWatchingForPowerCut.
void WatchForPowerCut(PowerCutRules rules);
void StopWatchingForPowerCut();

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
