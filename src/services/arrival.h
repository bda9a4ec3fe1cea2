// SPDX-License-Identifier: GPL-2.0-or-later
// Files still arriving in a directory that a pass lists. A file that a mailer is still receiving,
// that another process still writes, or that changed only seconds ago is left where it is for
// this run and looked at again by the next one.
//
// A mailer's partial receive is binkd's pair: the growing data "xxxxxxxx.dt" and its one-line
// header "xxxxxxxx.hr" (name, size, time, sender), kept in the inbound directory until the
// transfer ends or is resumed. binkd creates the header before the data and deletes it after the
// data is gone (renamed to its real name or removed), so a header of eight hex digits is the
// mailer's even while its data is missing; data without its header is no longer the mailer's (it
// finds its partial files only by their headers) and counts as an ordinary file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "services/own_files.h"

namespace skav {

enum class Arrival { Arrived, PartialReceive, OpenForWriting, RecentlyChanged };

// How long a file must stand unchanged before a pass takes it: `seconds` (0: no wait); after the
// mailer's session (`sessionEnded`) the run's own user's files that no process holds open are
// whole at once.
struct Settling {
  long long seconds = 0;
  bool sessionEnded = false;
};

struct ArrivalCheck {
  Arrival state = Arrival::Arrived;
  long long secondsAgo = 0;  // RecentlyChanged: whole seconds since the change (0 when ahead)
  platform::FileInfo file;   // the regular file as the look found it (none for a partial receive)
  std::string aliasedHostName;  // its host name, when its DOS name is an alias
};

// True when `name` in `directory` (a DOS directory ending in a separator) is one of a mailer's
// partial-receive files: a ".DT" with a ".HR" of the same base name, a ".HR" with its ".DT", or a
// ".HR" whose base name is eight hex digits. Letter case does not count.
bool IsPartialReceive(std::string_view directory, std::string_view name);

// Whether the file is still arriving, by the first rule that holds: a partial receive, open for
// writing in another process, or changed (SecondsSinceModified) less than the settling's seconds
// ago on the host's real clock (or as far ahead of it, a clock a little off).
ArrivalCheck CheckArrival(std::string_view directory, std::string_view name, Settling settling);

// The reason in brackets: "(partial receive)", "(open for writing)", "(changed 3 seconds ago)".
std::string ArrivalReason(const ArrivalCheck& check);

// The line of a file left alone: "* Left alone: 0123ABCD.DT still arriving (partial receive)".
std::string LeftAloneText(std::string_view name, const ArrivalCheck& check);

// Why listed file `name` in `directory` keeps its place in this run, empty when the pass goes
// on with it: one of the program's own files ("SKAV.CFG is SKAV's own configuration file"; a
// directory a pass lists may be where they are), else a file still arriving ("NAME still
// arriving (open for writing)"), which the next run looks at again.
// `seen`, when given, receives what the look found (file.exists false when it looked at none).
std::string WhyLeftAlone(const std::vector<OwnFile>& own, const std::string& directory,
                         const std::string& name, Settling settling,
                         ArrivalCheck* seen = nullptr);

}  // namespace skav
