// SPDX-License-Identifier: GPL-2.0-or-later
// Inside the platform layer: the layers of the table of host calls (host_calls.h) and what the
// platform's code asks of them.
#pragma once

#include "platform/host_calls.h"
#include "platform/platform.h"
#include "platform/testing.h"

namespace skav::platform {

// A layer over `below` that hands every call on unchanged: each layer starts from it.
HostCalls PassingOn(const HostCalls& below, void* context);

// The directory-names cache (directory_names.cpp): every create, rename, link and delete that
// succeeds tells the remembered names of its directory.
HostCalls NamesLayer(const HostCalls& below);

// The change counter (change_layer.cpp). The changes to the file system are the creating opens
// (O_CREAT), the writes, kernel copies and truncations of a file opened for writing, the
// renames and links (a change to their destination) and the deletes. Each is first offered to
// the fault rule of the tests, which may refuse it: the call then fails with errno
// kInjectedErrno, which CodeFromErrno turns into the rule's code. Each one made is counted, and
// the run dies right after the one numbered SKAV_CRASH_AT.
HostCalls ChangeLayer(const HostCalls& below);

// The power cut of the tests (power_cut.cpp), just over the host.
HostCalls PowerCutLayer(const HostCalls& below, PowerCutRules rules);

// The power goes: every change of the layer not yet on the disk is undone, newest first.
void CutPower();

// The errno of a change refused by the fault rule; no host call sets it.
constexpr int kInjectedErrno = ENOTRECOVERABLE;

// The code of the change the fault rule refused last.
FileErrorCode InjectedCode();

// True when every line of a text file must reach the host as a change of its own: the crash
// counter or the power cut is set, or the fault rule waits for a write.
bool WriteEachChange();

}  // namespace skav::platform
