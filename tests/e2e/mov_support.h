// SPDX-License-Identifier: GPL-2.0-or-later
// End-to-end MOV runs: the BBS fixture with its clock at 14:05 on Saturday 02-12-1994, files
// placed in it with their dates, and the fixed lines that frame every MOV run.
#pragma once

#include <string>
#include <vector>

#include "support/bbs.h"

namespace skav::test {

using LineList = std::vector<std::string>;

// The second line of every MOV pass with the fixture's directories.
inline const std::string kHoldToToss = "From: C:\\BBS\\HOLD\\  To: C:\\BBS\\TOSS\\";

struct MovBbs : Bbs {
  MovBbs() { clock = "02-12-1994 14:05:00"; }

  // A file of the scratch tree with its date and time ("mm-dd-yyyy hh:mm").
  void Put(const std::string& relative, const std::string& content, const std::string& when) {
    WriteFile(relative, content);
    SetTime(Host(relative), when);
  }
  void Hold(const std::string& name, const std::string& content, const std::string& when) {
    Put("BBS/HOLD/" + name, content, when);
  }
  // The configuration of the fixture with some keys replaced ("KEY=value") or dropped ("KEY=").
  void Configure(const LineList& changes) const {
    LineList config = DefaultConfig();
    for (const std::string& change : changes) {
      std::string key = change.substr(0, change.find('=') + 1);
      std::erase_if(config, [&](const std::string& line) { return line.starts_with(key); });
      if (change.size() > key.size()) config.push_back(change);
    }
    WriteConfig(config);
  }
  std::string Content(const std::string& relative) const {
    return Exists(relative) ? ReadFile(Host(relative)) : "(none)";
  }
};

// A listing line: name (12 columns), size grouped and right-aligned (14), date, time.
inline std::string Listing(const std::string& name, const std::string& size,
                           const std::string& date, const std::string& time) {
  std::string line = name;
  line.resize(12, ' ');
  return line + std::string(14 - size.size(), ' ') + size + " " + date + "  " + time + " ";
}

inline LineList RunLog(const std::string& commandLine, const LineList& work) {
  LineList log = {"SKAV was fired up on Saturday 02-12-1994 at 14:05:00", " ",
               " Using configuration file SKAV.CFG", " Command line = SKAV " + commandLine, " "};
  log.insert(log.end(), work.begin(), work.end());
  log.insert(log.end(), {" ", "SKAV down at 14:05:00", std::string(78, '-') + " "});
  return log;
}

// The final screen of a run: banner, date line, then `rows` from row 4, then the goodbye.
inline LineList RunScreen(const LineList& rows) {
  LineList screen = {"SKAV  v1.99h beta                         02-12-94",
                  "══════════════════════════════════════════════════",
                  "Today is Saturday 02-12-1994 the Julian Date is 043"};
  screen.insert(screen.end(), rows.begin(), rows.end());
  screen.insert(screen.end(), {"", "SKAV down at 14:05...", ""});
  screen.resize(25);
  return screen;
}

}  // namespace skav::test
