// SPDX-License-Identifier: GPL-2.0-or-later
// The CRC-32 of a 64 MB TIC data file against reading the same file block by block without a
// checksum (both from the page cache, the harder comparison: a file coming from disk makes the
// reading slower and the checksum's share smaller). About 2 GB/s, faster than disks deliver.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/platform.h"

namespace {

constexpr size_t kBytes = size_t(64) << 20;

std::string Root() {
  static std::string root;
  if (root.empty()) {
    root = skav::bench::BenchDir("checksum");
    skav::bench::FillFile(root + "/DATA.ZIP", kBytes);
  }
  return root;
}

void BM_FileCrc32(benchmark::State& state) {
  skav::platform::InitHost({"SKAV_DRIVE_C=" + Root()}, false);
  for (auto _ : state) {
    uint32_t crc = 0;
    if (skav::platform::FileCrc32("C:\\DATA.ZIP", crc))
      state.SkipWithError("FileCrc32 failed");
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_FileCrc32)->Unit(benchmark::kMillisecond);

void BM_ReadOnly(benchmark::State& state) {
  const std::string path = Root() + "/DATA.ZIP";
  std::vector<char> buffer(size_t(1) << 20);
  for (auto _ : state) {
    int fd = open(path.c_str(), O_RDONLY);
    while (read(fd, buffer.data(), buffer.size()) > 0) benchmark::DoNotOptimize(buffer.data());
    close(fd);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_ReadOnly)->Unit(benchmark::kMillisecond);

}  // namespace

SKAV_BENCH_GOAL(crc_of_a_file, "BM_FileCrc32", "BM_ReadOnly", 12.0);
