// SPDX-License-Identifier: GPL-2.0-or-later
// Host names in what the passes write. A pass knows its files by their DOS names, aliases
// included; where a line of the system log or the screen must name the host's own name (the
// long name behind an alias, a file DIR never lists), that name comes from the network and is
// shown so that it can neither split a line nor carry an escape sequence.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace skav {

// `hostName` as a line may show it: every UTF-8 character kept, but control characters (C0,
// DEL, C1), the line and paragraph separators and every byte that forms no UTF-8 character
// written as "?".
std::string ShownHostName(std::string_view hostName);

// The note that a system log line about a file adds when `dosPath` reaches it through a DOS
// alias: " (host name: fsxnet_weekly_nodelist.zip)"; empty for any other path.
std::string HostNameNote(std::string_view dosPath);

// The same note for a file already known to be reached through an alias, by its host name;
// empty for an empty name.
std::string AliasNote(std::string_view hostName);

// The entries of `dosDirectory` that DIR never lists and that a pass names as left alone: a name
// no alias can be formed for, and anything that is no regular file. Hidden names are left out:
// they are files still being written (a mailer's partial file, SKAV's own ".skav-*.tmp"
// scratch files) or the host's own, never mail.
std::vector<platform::UnlistedName> NamesLeftAlone(std::string_view dosDirectory);

// What a pass says of such an entry: "\"link.zip\" cannot be listed (not a regular file)".
std::string CannotBeListedText(const platform::UnlistedName& entry);

}  // namespace skav
