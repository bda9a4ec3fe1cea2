// SPDX-License-Identifier: GPL-2.0-or-later
// A DUP run over 500 new files against an index of a million records, through the program's own
// functions (purge, pass, summary with the merge), against copying the index file twice with cp.
// The run's peak memory is reported (peak_MiB); the process benchmarks hold its goal.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "config/config.h"
#include "dup/dup.h"
#include "platform/platform.h"
#include "services/calendar.h"
#include "services/system_log.h"
#include "support/fresh_run.h"

extern char** environ;

namespace {

constexpr int kRecords = 1000000;
constexpr int kNewFiles = 500;

std::string NewFileName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "N%07d.ZIP", i);
  return name;
}

// Records of the last four days (all kept by the default purge age), as runs write them.
void WriteIndex(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  const char* days[] = {"Wednesday", "Thursday ", "Friday   ", "Saturday "};
  for (int i = 0; i < kRecords; ++i) {
    int day = i * 4 / kRecords;
    std::fprintf(f, "F%07d.ZIP     1,234,567 02-%02d-94  14:05   New  %s  02-%02d-94  14:05:09\r\n",
                 i, 9 + day, days[3 - day], 12 - day);
  }
  std::fclose(f);
}

const std::string& Root() {
  static std::string root;
  if (root.empty()) {
    root = skav::bench::BenchDir("dup");
    for (const char* dir : {"/IN", "/HOLD", "/SAFE", "/IDX", "/LOGS"})
      mkdir((root + dir).c_str(), 0755);
    WriteIndex(root + "/MASTER.IDX");
    for (int i = 0; i < kNewFiles; ++i) skav::bench::FillFile(root + "/IN/" + NewFileName(i), 100);
  }
  return root;
}

void SetUpRun() {
  skav::platform::InitHost(
      {"SKAV_DRIVE_C=" + Root(), "SKAV_PAUSE=0", "SKAV_CLOCK=02-12-1994 21:05:09"}, false);
  skav::test::FreshRun();
  skav::test::Switches() = skav::ParseCommandLine("DUP");
  skav::test::Settings().DirLayout = "M62";
  skav::test::Settings().SATELITE_IN = "C:\\IN\\";
  skav::test::Settings().HOLD_DIR = "C:\\HOLD\\";
  skav::test::Settings().TOSS_DIR = "C:\\HOLD\\";
  skav::test::Settings().SAFE_DIR = "C:\\SAFE\\";
  skav::test::Settings().INDEX_DIR = "C:\\IDX\\";
  skav::test::Settings().IndexFile = "C:\\IDX\\SKAV.IDX";
  skav::ComputeToday();
}

void RunCp(const std::string& from, const std::string& to) {
  const char* argv[] = {"cp", from.c_str(), to.c_str(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "cp", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return;
  int status;
  waitpid(pid, &status, 0);
}

// The index as the last run left it (a file of its own, which the run deletes), and the new
// files back in the inbound directory.
void ResetFiles() {
  RunCp(Root() + "/MASTER.IDX", Root() + "/IDX/SKAV.IDX");
  for (int i = 0; i < kNewFiles; ++i) {
    std::string name = NewFileName(i);
    rename((Root() + "/HOLD/" + name).c_str(), (Root() + "/IN/" + name).c_str());
  }
  unlink((Root() + "/LOGS/SKAV.LOG").c_str());
}

// Linux keeps the peak resident size since the last reset by "5" in clear_refs.
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The peak since the reset; without /proc, the peak of the whole process (which is no less).
double PeakMemoryBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024.0;
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

void BM_DupRun500Against1000000(benchmark::State& state) {
  SetUpRun();
  double peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ResetFiles();
    skav::platform::Must(
        skav::platform::OpenForAppending(skav::ctx.systemLog, "C:\\LOGS\\SKAV.LOG"));
    ResetPeakMemory();
    state.ResumeTiming();
    skav::RunDup();
    state.PauseTiming();
    peak = std::max(peak, PeakMemoryBytes());
    skav::platform::Close(skav::ctx.systemLog);
    if (static_cast<int>(skav::bench::Names(Root() + "/HOLD").size()) != kNewFiles) {
      state.SkipWithError("not every file was new");
      break;  // no timing may resume after an error
    }
    state.ResumeTiming();
  }
  skav::test::FreshRun();
  state.counters["peak_MiB"] = peak / (1024.0 * 1024.0);
}

// As the run replaces the BACKUP.IDX and the index of the run before, cp replaces the copies
// of the round before.
void BM_CopyIndexTwiceWithCp(benchmark::State& state) {
  std::string master = Root() + "/MASTER.IDX";
  std::string first = Root() + "/COPY1.IDX";
  std::string second = Root() + "/COPY2.IDX";
  for (auto _ : state) {
    RunCp(master, first);
    RunCp(master, second);
  }
  unlink(first.c_str());
  unlink(second.c_str());
}

BENCHMARK(BM_DupRun500Against1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyIndexTwiceWithCp)->Unit(benchmark::kMillisecond);

}  // namespace

SKAV_BENCH_GOAL(dup_500_against_1000000, "BM_DupRun500Against1000000", "BM_CopyIndexTwiceWithCp",
                2.0);
