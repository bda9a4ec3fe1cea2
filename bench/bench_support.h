// SPDX-License-Identifier: GPL-2.0-or-later
// The benchmarks' goals: each goal pairs a benchmark with a baseline measured in the same run;
// `make bench` ends with one line per goal, "bench NAME: ratio R (goal G)", R being the
// benchmark's time over its baseline's. A memory goal gives "bench NAME: peak P MB (goal G)",
// P being the benchmark's counter "peak_MB".
#pragma once

#include <benchmark/benchmark.h>

#include <time.h>

#include <string>
#include <vector>

namespace skav::bench {

struct Goal {
  std::string name;
  std::string benchmark;  // benchmark names as Google Benchmark reports them
  std::string baseline;
  double goal;
};

std::vector<Goal>& Goals();
int AddGoal(const std::string& name, const std::string& benchmark, const std::string& baseline,
            double goal);

struct PeakGoal {
  std::string name;
  std::string benchmark;
  double goalMB;
};

std::vector<PeakGoal>& PeakGoals();
int AddPeakGoal(const std::string& name, const std::string& benchmark, double goalMB);

// A scratch directory for one benchmark's fixture, removed at exit.
std::string BenchDir(const std::string& name);
// A file of `bytes` bytes that rested an hour, as files waiting in a BBS's directories have (a
// run leaves a file changed within its last SETTLE_TIME seconds alone as still arriving).
void FillFile(const std::string& path, size_t bytes);
// Access and modification times an hour ago, for utimensat and futimens.
const struct timespec* AnHourAgo();
void RemoveTree(const std::string& path);
// The names in a directory, hidden ones left out, in byte order.
std::vector<std::string> Names(const std::string& dir);
// Every file of `from` renamed into `to` under its own name.
void MoveAll(const std::string& from, const std::string& to);

}  // namespace skav::bench

#define SKAV_BENCH_GOAL(id, benchmark, baseline, goal) \
  static const int skav_goal_##id = ::skav::bench::AddGoal(#id, benchmark, baseline, goal)
#define SKAV_BENCH_PEAK(id, benchmark, goalMB) \
  static const int skav_peak_##id = ::skav::bench::AddPeakGoal(#id, benchmark, goalMB)
