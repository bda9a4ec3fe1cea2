// SPDX-License-Identifier: GPL-2.0-or-later
// Whole-process runs for the benchmarks: a command run as users run it, timed from its start to
// its end, with its peak memory. The runs are started by a small launcher process forked at the
// start of the benchmarks: a child started from the big benchmark process itself would report
// the benchmark's own peak as its own.
#pragma once

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace skav::bench {

struct ProcessRun {
  double seconds = 0;
  double peakMB = 0;  // the child's ru_maxrss
  int status = -1;    // the exit status; 128 + the signal when killed
};

// Forks the launcher; called once, first thing in main.
void StartLauncher();

// Runs `argv` (argv[0] found on PATH when it has no slash) in `dir` with exactly `environment`,
// its standard input and output on /dev/null.
ProcessRun RunProcess(const std::vector<std::string>& argv,
                      const std::vector<std::string>& environment, const std::string& dir);

// The PATH of the benchmark process, for the environments of host commands.
std::string PathEntry();

}  // namespace skav::bench
