// SPDX-License-Identifier: GPL-2.0-or-later
// The sample BBS of examples/bbs for stories of many runs: a scratch copy whose root is drive C,
// its files dated as examples/demo.sh dates them (git keeps no dates), and what each run of
// build/skav changed in the tree.
//
//   test::SampleBbs bbs;
//   bbs.clock = "02-13-1994 06:30:00";
//   test::ScenarioRun run = bbs.Run({"DUP7"});
//   EXPECT_EQ(run.changes.moved, (test::Texts{"FIDO/IN/FILES.ZIP -> FIDO/HOLD/FILES.ZIP"}));
//   EXPECT_EQ(bbs.NewLines("BBS/LOGS/SKAV.LOG"), ...);
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/support.h"

namespace skav::test {

using Texts = std::vector<std::string>;

// What one run did to the tree, as sorted paths under the root (with "/"). A file that left one
// directory and turned up in another under the same name, with the same bytes and the same time,
// was moved; every other file that appeared or changed was written; one that vanished, deleted.
struct TreeChanges {
  Texts moved{};  // "FIDO/IN/FILES.ZIP -> FIDO/HOLD/FILES.ZIP"
  Texts deleted{};
  Texts written{};
};

struct ScenarioRun {
  RunResult result;
  TreeChanges changes;
  Texts Output() const;  // the lines of the plain screen text
};

struct SampleBbs {
  ScratchDir scratch;
  std::string clock = "02-12-1994 21:05:09";  // SKAV_CLOCK of the next run
  bool mapDriveC = true;                      // SKAV_DRIVE_C names the root
  std::string runDir = "BBS";                 // working directory of the runs, under the root

  SampleBbs();

  std::string Host(const std::string& relative) const { return scratch / relative; }
  bool Exists(const std::string& relative) const;
  // Writes a file and dates it ("mm-dd-yyyy hh:mm", local time).
  void Put(const std::string& relative, const std::string& content, const std::string& when) const;
  void Remove(const std::string& relative) const;
  // The file of examples/second-session into FIDO\IN\, dated as the demo dates it.
  void Arrive(const std::string& secondSessionName) const;
  // Replaces the configuration lines that start with `key` by `lines` (none: they are dropped).
  void SetConfig(const std::string& key, const Texts& lines) const;

  ScenarioRun Run(const Texts& arguments, const Texts& extraEnvironment = {});

  // The CR LF lines of a file; the lines that the last run added to the end of it.
  Texts Lines(const std::string& relative) const;
  Texts NewLines(const std::string& relative) const;

 private:
  struct Entry {
    std::string content;
    long long modified = 0;  // nanoseconds
  };
  std::map<std::string, Entry> Snapshot() const;
  std::map<std::string, Entry> before_;
};

}  // namespace skav::test
