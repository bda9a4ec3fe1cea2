// SPDX-License-Identifier: GPL-2.0-or-later
// End-to-end runs of the mail and upload events: a scratch BBS whose configuration names an
// upload list and a search directory.
#pragma once

#include <string>
#include <vector>

#include "support/bbs.h"

namespace skav::test {

// The fixture's BBS with UPLD_FILE=C:\BBS\UPLOADS.LST, SEARCH_IN=C:\BBS\FILES (an empty
// directory) and the lines of `more`.
inline void WriteEventsConfig(const Bbs& bbs, const std::vector<std::string>& more = {}) {
  std::vector<std::string> config = Bbs::DefaultConfig();
  config.push_back("UPLD_FILE=C:\\BBS\\UPLOADS.LST");
  config.push_back("SEARCH_IN=C:\\BBS\\FILES");
  config.insert(config.end(), more.begin(), more.end());
  bbs.WriteConfig(config);
  MakeDirs(bbs.Host("BBS/FILES"));
}

// Writes the upload list C:\BBS\UPLOADS.LST, dated `when` ("mm-dd-yyyy hh:mm").
inline void WriteUploadList(const Bbs& bbs, const std::string& content, const std::string& when) {
  bbs.WriteFile("BBS/UPLOADS.LST", content);
  SetTime(bbs.Host("BBS/UPLOADS.LST"), when);
}

}  // namespace skav::test
