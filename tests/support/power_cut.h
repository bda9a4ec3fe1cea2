// SPDX-License-Identifier: GPL-2.0-or-later
// A power cut for the in-process tests: the platform's power-cut layer (PowerCutRules in
// platform/testing.h) put under its other layers, and the cut at a point the test chooses.
#pragma once

#include "platform/host_calls.h"
#include "platform/host_layers.h"
#include "platform/testing.h"

namespace skav::test {

using platform::PowerCutRules;

// Puts the power-cut layer under the platform's layers; what is on disk now counts as durable.
inline void WatchForPowerCut(PowerCutRules rules) { platform::WatchForPowerCut(rules); }

// The power goes: every change not yet durable is undone on disk, newest first.
inline void CutPower() { platform::CutPower(); }

// Takes the layer away again.
inline void StopWatchingForPowerCut() { platform::StopWatchingForPowerCut(); }

}  // namespace skav::test
