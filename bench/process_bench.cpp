// SPDX-License-Identifier: GPL-2.0-or-later
// The program run as users run it: `skav` started as a process on a BBS of its own, timed from
// its start to its end beside host commands doing the same job, and its peak memory read from
// the child's ru_maxrss. DUP7 over 500 new files against a million records (all kept, and a
// tenth of them purged, and with nothing inbound) and against five million; MOV of 500 files on
// one drive and across drives, and of 250 TIC pairs; the system log culled from a million lines;
// DIR of 100,000 files as a MOV run lists them.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/platform.h"
#include "process_support.h"

namespace {

using skav::bench::MoveAll;
using skav::bench::Names;
using skav::bench::ProcessRun;
using skav::bench::RunProcess;

constexpr int kNewFiles = 500;

// A BBS under `root`: C:\BBS with its directories and SKAV.CFG, D:\TOSS on drive D.
std::string MakeBbs(const std::string& name, const std::vector<std::string>& config) {
  std::string root = skav::bench::BenchDir(name);
  mkdir((root + "/BBS").c_str(), 0755);
  for (const char* dir : {"IN", "HOLD", "TOSS", "SAFE", "IDX", "LOGS", "SEM", "UNK"})
    mkdir((root + "/BBS/" + dir).c_str(), 0755);
  mkdir((root + "/D").c_str(), 0755);
  mkdir((root + "/D/TOSS").c_str(), 0755);
  std::vector<std::string> lines = {
      "BBS_NAME=The Bench BBS",   "SATELITE_IN=C:\\BBS\\IN\\", "HOLD_DIR=C:\\BBS\\HOLD\\",
      "TOSS_DIR=C:\\BBS\\TOSS\\", "SAFE_DIR=C:\\BBS\\SAFE\\",  "INDEX_DIR=C:\\BBS\\IDX\\",
      "LOG_DIR=C:\\BBS\\LOGS\\",  "SEM_DIR=C:\\BBS\\SEM\\",    "UNK_DIR=C:\\BBS\\UNK\\",
  };
  for (const std::string& line : config) {
    std::string key = line.substr(0, line.find('=') + 1);
    auto same = std::find_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.rfind(key, 0) == 0; });
    if (same != lines.end()) *same = line;
    else lines.push_back(line);
  }
  FILE* f = std::fopen((root + "/BBS/SKAV.CFG").c_str(), "wb");
  for (const std::string& line : lines) std::fprintf(f, "%s\r\n", line.c_str());
  std::fclose(f);
  return root;
}

// SKAV_BENCH_BINARY names another build of the program to time (a before-and-after comparison
// on the same fixtures); the build beside the benchmarks by default.
std::string SkavBinary() {
  const char* other = std::getenv("SKAV_BENCH_BINARY");
  return other && *other ? other : SKAV_BINARY;
}

// "SKAV_SYNC=0" while the figures of a run without syncs are taken (what durability costs).
std::string syncSetting = "SKAV_SYNC=1";

ProcessRun RunSkav(const std::string& root, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {SkavBinary()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunProcess(argv,
                    {"SKAV_DRIVE_C=" + root, "SKAV_DRIVE_D=" + root + "/D", "SKAV_PAUSE=0",
                     "SKAV_CLOCK=02-12-1994 21:05:09", syncSetting, skav::bench::PathEntry()},
                    root + "/BBS");
}

// A benchmark's body run with syncs turned off.
template <typename Body>
void WithoutSyncs(Body body) {
  syncSetting = "SKAV_SYNC=0";
  body();
  syncSetting = "SKAV_SYNC=1";
}

ProcessRun RunHost(const std::vector<std::string>& argv, const std::string& dir) {
  return RunProcess(argv, {skav::bench::PathEntry()}, dir);
}

void RemoveAll(const std::string& dir) {
  for (const std::string& name : Names(dir)) unlink((dir + "/" + name).c_str());
}

void FillFiles(const std::string& dir, const char* format, int count, size_t bytes) {
  char name[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, format, i);
    skav::bench::FillFile(dir + "/" + name, bytes);
  }
}

// ---------------------------------------------------------------------------------------------
// DUP7 against a big index.

// Records of the last four days, kept by DUP7 on 02-12-94, as runs write them; the last
// `purged` of them eleven days old, dropped.
void WriteIndex(const std::string& path, int records, int purged) {
  FILE* f = std::fopen(path.c_str(), "wb");
  const char* days[] = {"Wednesday", "Thursday ", "Friday   ", "Saturday "};
  int young = records - purged;
  for (int i = 0; i < records; ++i) {
    if (i < young) {
      int day = static_cast<int>(static_cast<long long>(i) * 4 / young);
      std::fprintf(f,
                   "F%07d.ZIP     1,234,567 02-%02d-94  14:05   New  %s  02-%02d-94  14:05:09\r\n",
                   i, 9 + day, days[3 - day], 12 - day);
    } else {
      std::fprintf(
          f, "F%07d.ZIP     1,234,567 01-30-94  14:05   New  Tuesday    02-01-94  14:05:09\r\n", i);
    }
  }
  std::fclose(f);
}

struct DupBbs {
  std::string root;
  std::string master;
};

const DupBbs& DupFixture(int records, int purged) {
  static std::vector<std::pair<std::pair<int, int>, DupBbs>> made;
  for (const auto& [key, bbs] : made)
    if (key == std::make_pair(records, purged)) return bbs;
  DupBbs bbs;
  bbs.root = MakeBbs("dup-process-" + std::to_string(records) + "-" + std::to_string(purged), {});
  bbs.master = bbs.root + "/MASTER.IDX";
  WriteIndex(bbs.master, records, purged);
  FillFiles(bbs.root + "/BBS/IN", "N%07d.ZIP", kNewFiles, 100);
  made.push_back({{records, purged}, bbs});
  return made.back().second;
}

// Arguments: the records of the index, how many of them are purged, and whether the 500 new
// files are in the inbound (1) or the run finds it empty (0).
void BM_DupProcess(benchmark::State& state) {
  const DupBbs& bbs =
      DupFixture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const bool inbound = state.range(2) != 0;
  const int arriving = inbound ? kNewFiles : 0;
  mkdir((bbs.root + "/ASIDE").c_str(), 0755);
  double peak = 0;
  for (auto _ : state) {
    RunHost({"cp", bbs.master, bbs.root + "/BBS/IDX/SKAV.IDX"}, bbs.root);
    MoveAll(bbs.root + "/BBS/HOLD", bbs.root + "/BBS/IN");
    if (!inbound) MoveAll(bbs.root + "/BBS/IN", bbs.root + "/ASIDE");
    RemoveAll(bbs.root + "/BBS/LOGS");
    ProcessRun run = RunSkav(bbs.root, {"DUP7"});
    if (run.status != 0) state.SkipWithError("the DUP run failed");
    if (static_cast<int>(Names(bbs.root + "/BBS/HOLD").size()) != arriving)
      state.SkipWithError("not every file was moved as new");
    // This run's records and the kept ones, 81 bytes each with CR LF.
    struct stat merged;
    off_t records = state.range(0) - state.range(1) + arriving;
    if (stat((bbs.root + "/BBS/IDX/SKAV.IDX").c_str(), &merged) != 0 ||
        merged.st_size != records * 81)
      state.SkipWithError("the merged index is not this run's records and the kept ones");
    state.SetIterationTime(run.seconds);
    peak = std::max(peak, run.peakMB);
  }
  MoveAll(bbs.root + "/ASIDE", bbs.root + "/BBS/IN");
  state.counters["peak_MB"] = peak;
}

// The floor: the fastest honest way to do the same I/O, two copies of the index into new files,
// as a user's cp makes them (a copy over an existing file costs the truncation as well).
void BM_CopyIndexTwiceAsProcesses(benchmark::State& state) {
  const DupBbs& bbs = DupFixture(static_cast<int>(state.range(0)), 0);
  for (auto _ : state) {
    unlink((bbs.root + "/COPY1.IDX").c_str());
    unlink((bbs.root + "/COPY2.IDX").c_str());
    double seconds = RunHost({"cp", bbs.master, bbs.root + "/COPY1.IDX"}, bbs.root).seconds;
    seconds += RunHost({"cp", bbs.master, bbs.root + "/COPY2.IDX"}, bbs.root).seconds;
    state.SetIterationTime(seconds);
  }
  unlink((bbs.root + "/COPY1.IDX").c_str());
  unlink((bbs.root + "/COPY2.IDX").c_str());
}

void BM_DupProcessWithoutSyncs(benchmark::State& state) {
  WithoutSyncs([&] { BM_DupProcess(state); });
}

BENCHMARK(BM_DupProcess)->Args({1000000, 0, 1})->Args({1000000, 100000, 1})
    ->Args({1000000, 0, 0})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DupProcessWithoutSyncs)->Args({1000000, 0, 1})->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyIndexTwiceAsProcesses)->Arg(1000000)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DupProcess)->Args({5000000, 0, 1})->Iterations(2)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------
// MOV of 500 files.

const std::string& MovBbs() {
  static std::string root;
  if (root.empty()) {
    root = MakeBbs("mov-process", {});
    FillFiles(root + "/BBS/HOLD", "F%04d.ZIP", kNewFiles, 4096);
  }
  return root;
}

void ResetMov() {
  for (const char* toss : {"/BBS/TOSS", "/D/TOSS"})
    MoveAll(MovBbs() + toss, MovBbs() + "/BBS/HOLD");
  RemoveAll(MovBbs() + "/BBS/LOGS");
  RemoveAll(MovBbs() + "/BBS/IDX");
}

// The configuration names the toss directory: one SKAV.CFG per destination.
void UseToss(const std::string& toss) {
  FILE* f = std::fopen((MovBbs() + "/BBS/SKAV.CFG").c_str(), "rb");
  std::string text(1 << 12, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), f));
  std::fclose(f);
  size_t at = text.find("TOSS_DIR=");
  size_t end = text.find("\r\n", at);
  text.replace(at, end - at, "TOSS_DIR=" + toss);
  f = std::fopen((MovBbs() + "/BBS/SKAV.CFG").c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

void MovProcess(benchmark::State& state, const std::string& toss, const std::string& hostToss) {
  MovBbs();
  UseToss(toss);
  for (auto _ : state) {
    ResetMov();
    ProcessRun run = RunSkav(MovBbs(), {"MOV", "-F*.ZIP"});
    if (run.status != 0) state.SkipWithError("the MOV run failed");
    if (static_cast<int>(Names(MovBbs() + hostToss).size()) != kNewFiles)
      state.SkipWithError("not every file was moved");
    state.SetIterationTime(run.seconds);
  }
  ResetMov();
  UseToss("C:\\BBS\\TOSS\\");
}

// mv -n never replaces a file, as MOV never does; cp -p keeps the time as COPY does, and rm
// deletes the sources as MOV does after a copy. Each is one command for all 500 files.
double CarryWithCommands(const std::string& hostToss, bool copy) {
  std::string hold = MovBbs() + "/BBS/HOLD";
  std::vector<std::string> names = Names(hold);
  std::vector<std::string> argv = copy ? std::vector<std::string>{"cp", "-p"}
                                       : std::vector<std::string>{"mv", "-n"};
  argv.insert(argv.end(), names.begin(), names.end());
  argv.push_back(MovBbs() + hostToss);
  double seconds = RunHost(argv, hold).seconds;
  if (copy) {
    std::vector<std::string> rm = {"rm", "-f"};
    rm.insert(rm.end(), names.begin(), names.end());
    seconds += RunHost(rm, hold).seconds;
  }
  return seconds;
}

void CommandProcess(benchmark::State& state, const std::string& hostToss, bool copy) {
  for (auto _ : state) {
    ResetMov();
    if (copy) RemoveAll(MovBbs() + hostToss);
    state.SetIterationTime(CarryWithCommands(hostToss, copy));
    if (copy) {
      // The copies go back as the sources, for the next round.
      MoveAll(MovBbs() + hostToss, MovBbs() + "/BBS/HOLD");
    }
  }
  ResetMov();
}

void BM_MovProcessOneDrive(benchmark::State& state) {
  MovProcess(state, "C:\\BBS\\TOSS\\", "/BBS/TOSS");
}
void BM_MvCommandProcess(benchmark::State& state) { CommandProcess(state, "/BBS/TOSS", false); }
void BM_MovProcessAcrossDrives(benchmark::State& state) {
  MovProcess(state, "D:\\TOSS\\", "/D/TOSS");
}
void BM_CpRmCommandsProcess(benchmark::State& state) { CommandProcess(state, "/D/TOSS", true); }
void BM_MovProcessOneDriveWithoutSyncs(benchmark::State& state) {
  WithoutSyncs([&] { BM_MovProcessOneDrive(state); });
}
void BM_MovProcessAcrossDrivesWithoutSyncs(benchmark::State& state) {
  WithoutSyncs([&] { BM_MovProcessAcrossDrives(state); });
}

BENCHMARK(BM_MovProcessOneDrive)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MvCommandProcess)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovProcessAcrossDrives)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CpRmCommandsProcess)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovProcessOneDriveWithoutSyncs)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovProcessAcrossDrivesWithoutSyncs)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// MOV -fTIC -p of 250 TIC pairs (500 files, the same count as above): each TIC file read, its
// data file's size and CRC-32 checked, both moved, the posting message written. Against mv -n of
// 500 files.

const std::string& TicBbs() {
  static std::string root;
  if (root.empty()) {
    root = MakeBbs("mov-tic-process", {});
    const size_t bytes = 4096;
    uint32_t crc = skav::platform::Crc32(std::string(bytes, 'x'));
    for (int i = 0; i < kNewFiles / 2; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "D%04d", i);
      skav::bench::FillFile(root + "/BBS/HOLD/" + name + ".ZIP", bytes);
      std::string tic = root + "/BBS/HOLD/" + name + ".TIC";
      FILE* f = std::fopen(tic.c_str(), "wb");
      std::fprintf(f,
                   "Area BENCHFILES\r\nOrigin 21:1/100\r\nFrom 21:1/100\r\nFile %s.ZIP\r\n"
                   "Desc Bench file %d\r\nSize %zu\r\nCrc %08X\r\nPath 21:1/100\r\n"
                   "Seenby 21:1/100\r\nPw SECRET\r\n",
                   name, i, bytes, crc);
      std::fclose(f);
      utimensat(AT_FDCWD, tic.c_str(), skav::bench::AnHourAgo(), 0);
    }
  }
  return root;
}

void BM_MovTicPairsProcess(benchmark::State& state) {
  const std::string& root = TicBbs();
  for (auto _ : state) {
    MoveAll(root + "/BBS/TOSS", root + "/BBS/HOLD");
    RemoveAll(root + "/BBS/LOGS");
    RemoveAll(root + "/BBS/IDX");
    ProcessRun run = RunSkav(root, {"MOV", "-FTIC", "-P"});
    if (run.status != 0) state.SkipWithError("the MOV run failed");
    if (static_cast<int>(Names(root + "/BBS/TOSS").size()) != kNewFiles)
      state.SkipWithError("not every pair was moved");
    state.SetIterationTime(run.seconds);
  }
  MoveAll(root + "/BBS/TOSS", root + "/BBS/HOLD");
}

BENCHMARK(BM_MovTicPairsProcess)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------
// The system log culled at the end of a run: a DUP run over an empty inbound directory with a
// log of a million lines, against cp of that log.

const std::string& CullingBbs(long long logSize) {
  static std::vector<std::pair<long long, std::string>> made;
  for (const auto& [size, root] : made)
    if (size == logSize) return root;
  std::string root = MakeBbs("cull-process-" + std::to_string(logSize),
                             {"LOG_SIZE=" + std::to_string(logSize)});
  FILE* f = std::fopen((root + "/FULL.LOG").c_str(), "wb");
  for (int i = 0; i < 1000000; ++i)
    std::fprintf(f, "02-12-94 14:%02d  New   FILE%06d.ZIP  1,234,567  C:\\BBS\\IN\\ moved\r\n",
                 i % 60, i);
  std::fclose(f);
  made.push_back({logSize, root});
  return made.back().second;
}

void BM_CullingProcess(benchmark::State& state) {
  const std::string& root = CullingBbs(state.range(0));
  for (auto _ : state) {
    RunHost({"cp", root + "/FULL.LOG", root + "/BBS/LOGS/SKAV.LOG"}, root);
    RemoveAll(root + "/BBS/IDX");
    ProcessRun run = RunSkav(root, {"DUP"});
    if (run.status != 0) state.SkipWithError("the DUP run failed");
    state.SetIterationTime(run.seconds);
  }
}

void BM_CopyLogAsProcess(benchmark::State& state) {
  const std::string& root = CullingBbs(1000);
  for (auto _ : state)
    state.SetIterationTime(RunHost({"cp", root + "/FULL.LOG", root + "/COPY.LOG"}, root).seconds);
  unlink((root + "/COPY.LOG").c_str());
}

BENCHMARK(BM_CullingProcess)->Arg(1000)->Arg(900000)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyLogAsProcess)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------
// DIR of 100,000 files, as a whole run meets it: MOV1 lists a hold directory of 100,000 files
// (DIR with a stat of each listed file), reads the listing to its end and moves its first file
// only: all of them listed, and the 500 of them named T*.ZIP. Against a bare readdir plus stat
// of the same files.

const std::string& DirBbs() {
  static std::string root;
  if (root.empty()) {
    root = MakeBbs("dir-process", {});
    char name[32];
    for (int i = 0; i < 100000; ++i) {
      std::snprintf(name, sizeof name, "/BBS/HOLD/%c%07d.ZIP", i % 200 == 0 ? 'T' : 'F', i);
      int fd = open((root + name).c_str(), O_WRONLY | O_CREAT, 0644);
      futimens(fd, skav::bench::AnHourAgo());
      close(fd);
    }
  }
  return root;
}

void DirOfMovProcess(benchmark::State& state, const std::string& pattern) {
  const std::string& root = DirBbs();
  for (auto _ : state) {
    MoveAll(root + "/BBS/TOSS", root + "/BBS/HOLD");
    RemoveAll(root + "/BBS/LOGS");
    RemoveAll(root + "/BBS/IDX");
    ProcessRun run = RunSkav(root, {"MOV1", "-F" + pattern});
    if (run.status != 0) state.SkipWithError("the MOV run failed");
    if (Names(root + "/BBS/TOSS").size() != 1) state.SkipWithError("not one file moved");
    state.SetIterationTime(run.seconds);
  }
  MoveAll(root + "/BBS/TOSS", root + "/BBS/HOLD");
}

void BM_DirOfMovProcess(benchmark::State& state) { DirOfMovProcess(state, "*.ZIP"); }
void BM_DirOfMovProcess500(benchmark::State& state) { DirOfMovProcess(state, "T*.ZIP"); }

void ReaddirStat(benchmark::State& state, bool onlyT) {
  std::string dir = DirBbs() + "/BBS/HOLD";
  for (auto _ : state) {
    DIR* d = opendir(dir.c_str());
    int fd = dirfd(d);
    size_t seen = 0;
    while (struct dirent* e = readdir(d)) {
      if (onlyT && e->d_name[0] != 'T') continue;
      struct stat st;
      if (fstatat(fd, e->d_name, &st, 0) == 0) ++seen;
    }
    closedir(d);
    benchmark::DoNotOptimize(seen);
  }
}

void BM_ReaddirStat100000(benchmark::State& state) { ReaddirStat(state, false); }
void BM_ReaddirStat500Of100000(benchmark::State& state) { ReaddirStat(state, true); }

BENCHMARK(BM_DirOfMovProcess)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaddirStat100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirOfMovProcess500)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaddirStat500Of100000)->Unit(benchmark::kMillisecond);

}  // namespace

SKAV_BENCH_GOAL(dup_process_500_against_1000000, "BM_DupProcess/1000000/0/1/manual_time",
                "BM_CopyIndexTwiceAsProcesses/1000000/manual_time", 1.5);
SKAV_BENCH_GOAL(dup_process_500_against_1000000_tenth_purged,
                "BM_DupProcess/1000000/100000/1/manual_time",
                "BM_CopyIndexTwiceAsProcesses/1000000/manual_time", 1.8);
SKAV_BENCH_GOAL(dup_process_nothing_inbound_against_1000000,
                "BM_DupProcess/1000000/0/0/manual_time",
                "BM_CopyIndexTwiceAsProcesses/1000000/manual_time", 1.2);
SKAV_BENCH_PEAK(dup_process_1000000, "BM_DupProcess/1000000/0/1/manual_time", 64);
SKAV_BENCH_PEAK(dup_process_5000000, "BM_DupProcess/5000000/0/1/iterations:2/manual_time", 64);
SKAV_BENCH_GOAL(mov_process_500_one_drive, "BM_MovProcessOneDrive/manual_time",
                "BM_MvCommandProcess/manual_time", 1.5);
SKAV_BENCH_GOAL(mov_process_500_across_drives, "BM_MovProcessAcrossDrives/manual_time",
                "BM_CpRmCommandsProcess/manual_time", 1.5);
// What durability costs: the same runs with syncs and without.
SKAV_BENCH_GOAL(durability_dup_process_500_against_1000000,
                "BM_DupProcess/1000000/0/1/manual_time",
                "BM_DupProcessWithoutSyncs/1000000/0/1/manual_time", 1.1);
SKAV_BENCH_GOAL(durability_mov_process_500_one_drive, "BM_MovProcessOneDrive/manual_time",
                "BM_MovProcessOneDriveWithoutSyncs/manual_time", 1.1);
SKAV_BENCH_GOAL(durability_mov_process_500_across_drives, "BM_MovProcessAcrossDrives/manual_time",
                "BM_MovProcessAcrossDrivesWithoutSyncs/manual_time", 1.1);
SKAV_BENCH_GOAL(mov_process_250_tic_pairs, "BM_MovTicPairsProcess/manual_time",
                "BM_MvCommandProcess/manual_time", 2.0);
SKAV_BENCH_GOAL(cull_process_1000000_to_1000, "BM_CullingProcess/1000/manual_time",
                "BM_CopyLogAsProcess/manual_time", 1.5);
SKAV_BENCH_GOAL(cull_process_1000000_to_900000, "BM_CullingProcess/900000/manual_time",
                "BM_CopyLogAsProcess/manual_time", 1.5);
SKAV_BENCH_GOAL(dir_process_all_100000, "BM_DirOfMovProcess/manual_time", "BM_ReaddirStat100000",
                2.0);
SKAV_BENCH_GOAL(dir_process_500_of_100000, "BM_DirOfMovProcess500/manual_time",
                "BM_ReaddirStat500Of100000", 2.0);
