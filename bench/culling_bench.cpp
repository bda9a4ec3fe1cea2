// SPDX-License-Identifier: GPL-2.0-or-later
// Culling a log of a million lines, trimmed to its newest 1,000 and 900,000 lines, against
// copying the same file as cp does it: plain read and write calls through a 128 KiB buffer.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "platform/platform.h"
#include "services/culling.h"

namespace {

const std::string& Root() {
  static std::string root;
  if (root.empty()) {
    root = skav::bench::BenchDir("culling");
    FILE* f = std::fopen((root + "/FULL.LOG").c_str(), "wb");
    for (int i = 0; i < 1000000; ++i)
      std::fprintf(f, "02-12-94 14:%02d  New   FILE%06d.ZIP  1,234,567  C:\\BBS\\IN\\ moved\r\n",
                   i % 60, i);
    std::fclose(f);
  }
  return root;
}

// The log to cull is a second name of the full log: culling puts a new file in its place and
// leaves the full log as it was, so each round starts again at once.
void BM_CullLog(benchmark::State& state) {
  std::string full = Root() + "/FULL.LOG";
  std::string log = Root() + "/SKAV.LOG";
  skav::platform::InitHost({"SKAV_DRIVE_C=" + Root()}, false);
  for (auto _ : state) {
    state.PauseTiming();
    unlink(log.c_str());
    if (link(full.c_str(), log.c_str()) != 0) {
      state.SkipWithError("link");
      break;  // no timing may resume after an error
    }
    state.ResumeTiming();
    skav::CullLog("C:\\SKAV.LOG", state.range(0));
  }
  unlink(log.c_str());
}

void BM_CopyLogAsCp(benchmark::State& state) {
  std::string full = Root() + "/FULL.LOG";
  std::string copy = Root() + "/COPY.LOG";
  std::vector<char> buffer(128 * 1024);
  for (auto _ : state) {
    state.PauseTiming();
    unlink(copy.c_str());
    state.ResumeTiming();
    int in = open(full.c_str(), O_RDONLY);
    int out = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ssize_t n;
    while ((n = read(in, buffer.data(), buffer.size())) > 0)
      if (write(out, buffer.data(), static_cast<size_t>(n)) != n) state.SkipWithError("write");
    close(out);
    close(in);
  }
  unlink(copy.c_str());
}

BENCHMARK(BM_CullLog)->Arg(1000)->Arg(900000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyLogAsCp)->Unit(benchmark::kMillisecond);

}  // namespace

SKAV_BENCH_GOAL(cull_1000000_to_1000, "BM_CullLog/1000", "BM_CopyLogAsCp", 1.5);
SKAV_BENCH_GOAL(cull_1000000_to_900000, "BM_CullLog/900000", "BM_CopyLogAsCp", 1.5);
