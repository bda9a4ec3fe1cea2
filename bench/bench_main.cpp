// SPDX-License-Identifier: GPL-2.0-or-later
// Runs every benchmark, then prints one line per goal.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

#include "bench_support.h"
#include "process_support.h"
#include <ftw.h>

namespace skav::bench {

// Collects goals registered by static initialisers in the benchmark files, records times and peaks
// while the benchmarks run, and joins the two by benchmark name at the end. The registries are
// function-local statics, so they exist on first use whatever order those initialisers run in.
// Fixture directories handed out during the run are remembered in the same way, and main deletes
// them before it prints the goals.
std::vector<Goal>& Goals() {
  static std::vector<Goal> goals;
  return goals;
}

// The result carries no meaning; it lets the goal macro make this call by initialising a static
// int.
int AddGoal(const std::string& name, const std::string& benchmark, const std::string& baseline,
            double goal) {
  Goals().push_back(Goal{name, benchmark, baseline, goal});
  return 0;
}

std::vector<PeakGoal>& PeakGoals() {
  static std::vector<PeakGoal> goals;
  return goals;
}

int AddPeakGoal(const std::string& name, const std::string& benchmark, double goalMB) {
  PeakGoals().push_back(PeakGoal{name, benchmark, goalMB});
  return 0;
}

namespace {

std::vector<std::string>& Dirs() {
  static std::vector<std::string> dirs;
  return dirs;
}

class GoalReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> times;
  std::map<std::string, double> peaks;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration && run.aggregate_name != "mean") continue;
      // The time is per iteration in the benchmark's own unit, so a goal's two benchmarks must use
      // the same unit for their ratio to mean anything.
      times[run.benchmark_name()] = run.GetAdjustedRealTime();
      auto peak = run.counters.find("peak_MB");
      if (peak != run.counters.end()) peaks[run.benchmark_name()] = peak->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

// The process id keeps simultaneous runs apart. Asking twice for one name in a process wipes the
// first fixture.
std::string BenchDir(const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/skav-bench-" + name + "-" +
                    std::to_string(getpid());
  RemoveTree(dir);
  mkdir(dir.c_str(), 0755);
  Dirs().push_back(dir);
  return dir;
}

// The pointer leads to one static pair, access time first, which the next call overwrites.
const struct timespec* AnHourAgo() {
  static struct timespec times[2];
  clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= 3600;
  times[1] = times[0];
  return times;
}

void FillFile(const std::string& path, size_t bytes) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string block(64 * 1024, 'x');
    while (bytes > 0) {
      size_t n = bytes < block.size() ? bytes : block.size();
      out.write(block.data(), static_cast<std::streamsize>(n));
      bytes -= n;
    }
  }
  utimensat(AT_FDCWD, path.c_str(), AnHourAgo(), 0);
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (struct dirent* e = readdir(d))
    if (e->d_name[0] != '.') names.emplace_back(e->d_name);
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// The names are gathered before the first rename, so the moves cannot disturb the directory scan.
// A file of the same name in the target is replaced.
void MoveAll(const std::string& from, const std::string& to) {
  for (const std::string& name : Names(from))
    std::rename((from + "/" + name).c_str(), (to + "/" + name).c_str());
}

void RemoveTree(const std::string& path) {
  nftw(
      path.c_str(),
      [](const char* p, const struct stat*, int, struct FTW*) {
        std::remove(p);  // what cannot be removed is left; the walk goes on
        return 0;
      },
      64, FTW_DEPTH | FTW_PHYS);
}

}  // namespace skav::bench

int main(int argc, char** argv) {
  skav::bench::StartLauncher();  // while the process is small
  benchmark::Initialize(&argc, argv);
  skav::bench::GoalReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const std::string& dir : skav::bench::Dirs()) skav::bench::RemoveTree(dir);
  std::printf("\n");
  for (const skav::bench::Goal& g : skav::bench::Goals()) {
    auto b = reporter.times.find(g.benchmark);
    auto base = reporter.times.find(g.baseline);
    // A filtered-out benchmark has no entry, and a zero baseline cannot be divided by.
    if (b == reporter.times.end() || base == reporter.times.end() || base->second <= 0) {
      std::printf("bench %s: not measured (goal %g)\n", g.name.c_str(), g.goal);
      continue;
    }
    // 30 ms over a baseline of 20 ms prints 1.50; a missed goal does not change the exit status.
    std::printf("bench %s: ratio %.2f (goal %g)\n", g.name.c_str(), b->second / base->second,
                g.goal);
  }
  for (const skav::bench::PeakGoal& g : skav::bench::PeakGoals()) {
    auto peak = reporter.peaks.find(g.benchmark);
    if (peak == reporter.peaks.end()) {
      std::printf("bench %s: not measured (goal %g)\n", g.name.c_str(), g.goalMB);
      continue;
    }
    std::printf("bench %s: peak %.1f MB (goal %g)\n", g.name.c_str(), peak->second, g.goalMB);
  }
  benchmark::Shutdown();
  return 0;
}
