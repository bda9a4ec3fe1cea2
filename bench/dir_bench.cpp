// DIR reads a directory once: listing 500 matching files of 100,000, and all of them, against a
// bare readdir plus stat of the same directory.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "bench_support.h"
#include "platform/platform.h"

namespace {

using skav::platform::RunCommand;

const std::string& BigDir() {
  static std::string root;
  if (root.empty()) {
    root = skav::bench::BenchDir("dir");
    mkdir((root + "/B").c_str(), 0755);
    char name[64];
    for (int i = 0; i < 100000; ++i) {
      std::snprintf(name, sizeof name, "/B/%c%07d.%s", i % 200 == 0 ? 'T' : 'F', i,
                    i % 200 == 0 ? "TIC" : "ZIP");
      int fd = open((root + name).c_str(), O_WRONLY | O_CREAT, 0644);
      close(fd);
    }
  }
  return root;
}

void SetUpHost() {
  skav::platform::InitHost({"SKAV_DRIVE_C=" + BigDir(), "SKAV_PAUSE=0"}, false);
}

void ReaddirAndStat(benchmark::State& state, bool onlyTic) {
  std::string dir = BigDir() + "/B";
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

void BM_DirMatching500(benchmark::State& state) {
  SetUpHost();
  for (auto _ : state) RunCommand("DIR C:\\B\\*.TIC > C:\\OUT.TXT");
}
void BM_ReaddirStat500(benchmark::State& state) { ReaddirAndStat(state, true); }
void BM_DirAll100000(benchmark::State& state) {
  SetUpHost();
  for (auto _ : state) RunCommand("DIR C:\\B > C:\\OUT.TXT");
}
void BM_ReaddirStatAll(benchmark::State& state) { ReaddirAndStat(state, false); }

BENCHMARK(BM_DirMatching500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaddirStat500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirAll100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaddirStatAll)->Unit(benchmark::kMillisecond);

}  // namespace

SKAV_BENCH_GOAL(dir_500_of_100000, "BM_DirMatching500", "BM_ReaddirStat500", 2.0);
SKAV_BENCH_GOAL(dir_all_100000, "BM_DirAll100000", "BM_ReaddirStatAll", 2.0);
