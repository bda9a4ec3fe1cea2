// SPDX-License-Identifier: GPL-2.0-or-later
// The directory listing: BuildDirListing on a DIR output of 100,000 file lines against reading
// and writing the same lines once (the listing reads them twice, normalises and sorts them all);
// normalising and sorting the 500 lines of a full listing against a millisecond, of which it
// should take no more than a fifth.
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "bench_support.h"
#include "platform/platform.h"
#include "services/listing.h"

namespace {

// An M62 file line with a date and time that do not follow the name order.
std::string DirLine(int i) {
  unsigned h = static_cast<unsigned>(i) * 2654435761u;
  char line[64];
  int hour = static_cast<int>(h % 12) + 1;
  std::snprintf(line, sizeof line, "F%07d ZIP %13d %02u-%02u-%02u  %2d:%02u%c", i, i,
                h / 12 % 12 + 1, h / 144 % 28 + 1, h / 4032 % 100, hour, h / 7 % 60,
                h % 2 ? 'a' : 'p');
  return line;
}

const std::string& Root() {
  static std::string root;
  if (root.empty()) {
    root = skav::bench::BenchDir("listing");
    FILE* f = std::fopen((root + "/DIR.TXT").c_str(), "wb");
    std::fprintf(f, "\r\n Volume in drive C has no label\r\n Directory of C:\\IN\r\n\r\n");
    for (int i = 0; i < 100000; ++i) std::fprintf(f, "%s\r\n", DirLine(i).c_str());
    std::fprintf(f, "   100000 file(s)  5,000,050,000 bytes\r\n");
    std::fclose(f);
  }
  return root;
}

void SetUp() {
  skav::platform::InitHost({"SKAV_DRIVE_C=" + Root()}, false);
}

// The DIR output is a second name of the fixture: the listing renames and deletes that name only.
void BM_BuildDirListing100000(benchmark::State& state) {
  SetUp();
  std::string fixture = Root() + "/DIR.TXT";
  std::string output = Root() + "/ASKAVDIR.TMP";
  for (auto _ : state) {
    state.PauseTiming();
    unlink(output.c_str());
    if (link(fixture.c_str(), output.c_str()) != 0) state.SkipWithError("link");
    state.ResumeTiming();
    skav::BuildDirListing("M62", "C:\\");
  }
}

void BM_ReadAndWriteLines100000(benchmark::State& state) {
  SetUp();
  for (auto _ : state) {
    skav::platform::TextFile in, out;
    skav::platform::OpenForReading(in, "C:\\DIR.TXT");
    skav::platform::OpenForWriting(out, "C:\\COPY.TXT");
    std::string line;
    while (skav::platform::ReadLine(in, line)) skav::platform::WriteLine(out, line);
    skav::platform::Close(out);
    skav::platform::Close(in);
  }
}

void BM_NormaliseAndSort500(benchmark::State& state) {
  std::vector<std::string> dir;
  for (int i = 0; i < 500; ++i) dir.push_back(DirLine(i));
  for (auto _ : state) {
    std::vector<std::string> lines;
    lines.reserve(dir.size());
    for (const std::string& line : dir)
      if (std::optional<std::string> listingLine = skav::ListingLineFor(line, "M62"))
        lines.push_back(std::move(*listingLine));
    skav::ShellSortListing(lines);
    benchmark::DoNotOptimize(lines.data());
  }
}

void BM_OneMillisecond(benchmark::State& state) {
  for (auto _ : state) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    while (std::chrono::steady_clock::now() < end) {
    }
  }
}

BENCHMARK(BM_BuildDirListing100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndWriteLines100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormaliseAndSort500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneMillisecond)->Unit(benchmark::kMicrosecond);

}  // namespace

SKAV_BENCH_GOAL(listing_100000, "BM_BuildDirListing100000", "BM_ReadAndWriteLines100000", 10.0);
SKAV_BENCH_GOAL(normalise_sort_500, "BM_NormaliseAndSort500", "BM_OneMillisecond", 0.2);
