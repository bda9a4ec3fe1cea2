// SPDX-License-Identifier: GPL-2.0-or-later
// A scratch BBS for end-to-end runs of build/skav.
//
// The scratch root is drive C. It holds C:\BBS\ with the directories IN, HOLD, TOSS, SAFE, IDX,
// LOGS, SEM and UNK, and C:\BBS\SKAV.CFG naming them all (DefaultConfig). Runs start in C:\BBS
// with the pauses off and the clock fixed:
//
//   test::Bbs bbs;
//   bbs.WriteFile("BBS/IN/FILE.ZIP", "data");
//   test::RunResult r = bbs.Run({"DUP5", "-k"});
//   EXPECT_EQ(bbs.LogLines()[0], "SKAV was fired up on Saturday 02-12-1994 at 21:05:09");
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "support/support.h"

namespace skav::test {

struct Bbs {
  ScratchDir scratch;
  std::string clock = "02-12-1994 21:05:09";  // SKAV_CLOCK of every run: a Saturday
  std::string runDir = "BBS";                  // working directory of the runs, under the root
  bool honourPermissions = false;              // see RunSkav

  Bbs();  // the directories and the default SKAV.CFG

  // The configuration of the fixture: every directory key, and LOG_DIR for the three logs.
  static std::vector<std::string> DefaultConfig();

  // The host path of `relative` (a path under the root, with "/").
  std::string Host(const std::string& relative) const;

  // Writes a configuration file from lines, each ended by CR LF.
  void WriteConfig(const std::vector<std::string>& lines,
                   const std::string& where = "BBS/SKAV.CFG") const;
  void WriteFile(const std::string& relative, const std::string& content) const;

  // Runs build/skav in runDir with SKAV_DRIVE_C, SKAV_PAUSE=0, SKAV_CLOCK and `extraEnv`.
  RunResult Run(const std::vector<std::string>& arguments,
                const std::vector<std::string>& extraEnv = {}) const;

  // The CR LF lines of a file under the root; of a log in C:\BBS\LOGS\.
  std::vector<std::string> FileLines(const std::string& relative) const;
  std::vector<std::string> LogLines(const std::string& name = "SKAV.LOG") const;
  bool Exists(const std::string& relative) const;
};

// The system log lines of a DUP run over an empty inbound directory: the five header lines, the
// purge line, the check's opening lines, the four counts and the footer.
constexpr size_t kEmptyDupLogLines = 17;

// The lines of plain screen text or of a screen dump (split at LF).
std::vector<std::string> ScreenLines(const std::string& text);

// True when `lines` occur one after another among the lines of `text`.
inline bool HasLines(const std::vector<std::string>& text, const std::vector<std::string>& lines) {
  if (lines.size() > text.size()) return false;
  for (size_t at = 0; at + lines.size() <= text.size(); ++at)
    if (std::equal(lines.begin(), lines.end(), text.begin() + static_cast<long>(at))) return true;
  return false;
}

// The scratch files (".skav-" names) that the directories `relatives` of `bbs` hold, each as
// "DIR/NAME": a run leaves none behind, nor does the run after one that was killed.
inline std::vector<std::string> ScratchFilesIn(const Bbs& bbs,
                                               const std::vector<std::string>& relatives) {
  std::vector<std::string> found;
  for (const std::string& dir : relatives)
    for (const std::string& name : ListDir(bbs.Host(dir)))
      if (name.rfind(".skav-", 0) == 0) found.push_back(dir + "/" + name);
  return found;
}

inline long CountOf(const std::vector<std::string>& text, const std::string& line) {
  return std::count(text.begin(), text.end(), line);
}

}  // namespace skav::test
