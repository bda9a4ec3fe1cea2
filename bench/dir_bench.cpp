// SPDX-License-Identifier: GPL-2.0-or-later
// DIR reads a directory once: listing 500 matching files of 100,000, and all of them, against a
// bare readdir plus stat of the same directory; the same for 100,000 long names, which all get
// DOS aliases; and moving 1,000 of them by their aliases, as DUP moves files, against bare
// renames of their host names.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/platform.h"

namespace {

using skav::platform::RunCommand;

const std::string& Root() {
  static std::string root = skav::bench::BenchDir("dir");
  return root;
}

void MakeEmptyFile(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  close(fd);
}

const std::string& BigDir() {
  static bool made = false;
  if (!made) {
    mkdir((Root() + "/B").c_str(), 0755);
    char name[64];
    for (int i = 0; i < 100000; ++i) {
      std::snprintf(name, sizeof name, "/B/%c%07d.%s", i % 200 == 0 ? 'T' : 'F', i,
                    i % 200 == 0 ? "TIC" : "ZIP");
      MakeEmptyFile(Root() + name);
    }
    made = true;
  }
  return Root();
}

// 100,000 long names of one alias basis ("NODELI"), the hardest case for numbering them.
std::string LongName(int i) {
  char name[64];
  std::snprintf(name, sizeof name, "nodelist_for_zone_%06d.zip", i);
  return name;
}

const std::string& LongDir() {
  static bool made = false;
  if (!made) {
    mkdir((Root() + "/L").c_str(), 0755);
    mkdir((Root() + "/M").c_str(), 0755);
    for (int i = 0; i < 100000; ++i) MakeEmptyFile(Root() + "/L/" + LongName(i));
    made = true;
  }
  return Root();
}

void SetUpHost() {
  BigDir();
  LongDir();
  skav::platform::InitHost({"SKAV_DRIVE_C=" + Root(), "SKAV_PAUSE=0"}, false);
}

void ReaddirAndStat(benchmark::State& state, const std::string& dir, bool onlyTic) {
  for (auto _ : state) {
    DIR* d = opendir(dir.c_str());
    int fd = dirfd(d);
    size_t seen = 0;
    while (struct dirent* e = readdir(d)) {
      size_t n = std::strlen(e->d_name);
      if (onlyTic && (n < 4 || std::strcmp(e->d_name + n - 4, ".TIC") != 0)) continue;
      struct stat st;
      if (fstatat(fd, e->d_name, &st, 0) == 0) ++seen;
    }
    closedir(d);
    benchmark::DoNotOptimize(seen);
  }
}

// Each DIR meets the directory as a run's first look at it does: the names a DIR remembers
// would spare the next one its read.
void DirAnew(benchmark::State& state, const char* command) {
  for (auto _ : state) {
    state.PauseTiming();
    SetUpHost();
    state.ResumeTiming();
    RunCommand(command);
  }
}

void BM_DirMatching500(benchmark::State& state) { DirAnew(state, "DIR C:\\B\\*.TIC > C:\\OUT.TXT"); }
void BM_ReaddirStat500(benchmark::State& state) { ReaddirAndStat(state, BigDir() + "/B", true); }
void BM_DirAll100000(benchmark::State& state) { DirAnew(state, "DIR C:\\B > C:\\OUT.TXT"); }
void BM_ReaddirStatAll(benchmark::State& state) { ReaddirAndStat(state, BigDir() + "/B", false); }
// Its names and aliases are worked out by this DIR.
void BM_DirAllLong100000(benchmark::State& state) { DirAnew(state, "DIR C:\\L > C:\\OUT.TXT"); }
void BM_ReaddirStatAllLong(benchmark::State& state) {
  ReaddirAndStat(state, LongDir() + "/L", false);
}

// Moves 1,000 long-named files from L to M by their aliases; they go back untimed.
void BM_MoveByAlias1000(benchmark::State& state) {
  SetUpHost();
  std::vector<std::string> aliases;
  for (int i = 0; i < 100000; i += 100)
    aliases.push_back(skav::platform::DosName("C:\\L\\" + LongName(i)));
  for (auto _ : state) {
    for (const std::string& alias : aliases)
      skav::platform::RenameFile("C:\\L\\" + alias, "C:\\M\\" + alias);
    state.PauseTiming();
    for (int i = 0; i < 100000; i += 100)
      rename((Root() + "/M/" + LongName(i)).c_str(), (Root() + "/L/" + LongName(i)).c_str());
    for (const std::string& alias : aliases) skav::platform::ResolvePath("C:\\L\\" + alias);
    state.ResumeTiming();
  }
}
void BM_RenameHostNames1000(benchmark::State& state) {
  LongDir();
  for (auto _ : state) {
    for (int i = 0; i < 100000; i += 100)
      rename((Root() + "/L/" + LongName(i)).c_str(), (Root() + "/M/" + LongName(i)).c_str());
    state.PauseTiming();
    for (int i = 0; i < 100000; i += 100)
      rename((Root() + "/M/" + LongName(i)).c_str(), (Root() + "/L/" + LongName(i)).c_str());
    state.ResumeTiming();
  }
}

BENCHMARK(BM_DirMatching500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaddirStat500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirAll100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaddirStatAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirAllLong100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaddirStatAllLong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveByAlias1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameHostNames1000)->Unit(benchmark::kMillisecond);

}  // namespace

SKAV_BENCH_GOAL(dir_500_of_100000, "BM_DirMatching500", "BM_ReaddirStat500", 2.0);
SKAV_BENCH_GOAL(dir_all_100000, "BM_DirAll100000", "BM_ReaddirStatAll", 2.0);
SKAV_BENCH_GOAL(dir_all_100000_long_names, "BM_DirAllLong100000", "BM_ReaddirStatAllLong", 6.0);
SKAV_BENCH_GOAL(move_1000_by_alias, "BM_MoveByAlias1000", "BM_RenameHostNames1000", 3.0);
