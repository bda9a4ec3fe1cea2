// SPDX-License-Identifier: GPL-2.0-or-later
// MOV of 500 files: renamed on one drive, and copied across drives, against the mv and cp
// commands doing the same to the same files (one command for all 500). For reference, bare
// rename() calls and plain read/write copies (each source then unlinked, as MOV does) are
// measured too. Each iteration starts with the 500 files back in HOLD.
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "config/config.h"
#include "mov/mov.h"
#include "platform/platform.h"
#include "services/system_log.h"
#include "support/fresh_run.h"

namespace {

constexpr int kFiles = 500;
constexpr size_t kFileBytes = 4096;

std::string Root() {
  static std::string root;
  if (root.empty()) {
    root = skav::bench::BenchDir("mov");
    for (const char* dir : {"/HOLD", "/TOSS", "/IDX", "/D", "/D/TOSS"})
      mkdir((root + dir).c_str(), 0755);
    for (const std::string& name : [] {
           std::vector<std::string> names;
           char name[16];
           for (int i = 0; i < kFiles; ++i) {
             std::snprintf(name, sizeof name, "F%04d.ZIP", i);
             names.push_back(name);
           }
           return names;
         }())
      skav::bench::FillFile(root + "/HOLD/" + name, kFileBytes);
  }
  return root;
}

using skav::bench::Names;

// Every file back from `from` into HOLD.
void MoveBack(const std::string& from) { skav::bench::MoveAll(from, Root() + "/HOLD"); }

void StartRun(const std::string& toss) {
  skav::test::FreshRun();
  skav::platform::InitHost({"SKAV_DRIVE_C=" + Root(), "SKAV_DRIVE_D=" + Root() + "/D",
                            "SKAV_PAUSE=0", "SKAV_CLOCK=02-12-1994 14:05:00"},
                           false);
  skav::test::Switches() = skav::ParseCommandLine("MOV -F*.ZIP");
  skav::test::Settings().DirLayout = "M62";
  skav::test::Settings().HOLD_DIR = "C:\\HOLD\\";
  skav::test::Settings().TOSS_DIR = toss;
  skav::test::Settings().INDEX_DIR = "C:\\IDX\\";
  skav::test::Settings().MovLogPath = "C:\\IDX\\SMOV.LOG";
  unlink((Root() + "/IDX/SMOV.LOG").c_str());
  unlink((Root() + "/IDX/SKAV.LOG").c_str());
  skav::platform::OpenForAppending(skav::ctx.systemLog, "C:\\IDX\\SKAV.LOG");
}

void MovBench(benchmark::State& state, const std::string& toss, const std::string& hostToss) {
  for (auto _ : state) {
    state.PauseTiming();
    MoveBack(hostToss);
    StartRun(toss);
    state.ResumeTiming();
    skav::RunMovPass();
    state.PauseTiming();
    skav::platform::Close(skav::ctx.systemLog);
    if (skav::MovFilesProcessed() != kFiles) {
      state.SkipWithError("not every file was moved");
      break;  // no timing may resume after an error
    }
    state.ResumeTiming();
  }
  MoveBack(hostToss);
}

void CopyHostFile(const std::string& from, const std::string& to) {
  static std::vector<char> buffer(1 << 20);
  int in = open(from.c_str(), O_RDONLY);
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ssize_t n;
  while ((n = read(in, buffer.data(), buffer.size())) > 0)
    if (write(out, buffer.data(), static_cast<size_t>(n)) != n) break;
  close(out);
  close(in);
}

void BM_Mov500OneDrive(benchmark::State& state) { MovBench(state, "C:\\TOSS\\", Root() + "/TOSS"); }
// The baseline: each file of HOLD handed to `carry`, the files put back between iterations.
template <typename Carry>
void BaselineBench(benchmark::State& state, const std::string& hostToss, Carry carry) {
  for (auto _ : state) {
    state.PauseTiming();
    MoveBack(hostToss);
    std::vector<std::string> names = Names(Root() + "/HOLD");
    state.ResumeTiming();
    for (const std::string& name : names) carry(Root() + "/HOLD/" + name, hostToss + "/" + name);
  }
  MoveBack(hostToss);
}

void BM_Rename500(benchmark::State& state) {
  BaselineBench(state, Root() + "/TOSS", [](const std::string& from, const std::string& to) {
    std::rename(from.c_str(), to.c_str());
  });
}
void BM_Mov500AcrossDrives(benchmark::State& state) {
  MovBench(state, "D:\\TOSS\\", Root() + "/D/TOSS");
}
void BM_Copy500(benchmark::State& state) {
  BaselineBench(state, Root() + "/D/TOSS", [](const std::string& from, const std::string& to) {
    CopyHostFile(from, to);
    unlink(from.c_str());
  });
}

// Runs a host command with the 500 file names of HOLD after `head` and `tail` arguments.
void RunWithFiles(std::vector<std::string> args, const std::vector<std::string>& tail) {
  for (const std::string& name : Names(Root() + "/HOLD")) args.push_back(Root() + "/HOLD/" + name);
  args.insert(args.end(), tail.begin(), tail.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return;
  int status;
  waitpid(pid, &status, 0);
}

void CommandBench(benchmark::State& state, const std::string& hostToss,
                  const std::vector<std::string>& head, bool removeSources) {
  for (auto _ : state) {
    state.PauseTiming();
    MoveBack(hostToss);
    for (const std::string& name : Names(hostToss)) unlink((hostToss + "/" + name).c_str());
    state.ResumeTiming();
    RunWithFiles(head, {hostToss});
    if (removeSources) RunWithFiles({"rm", "-f"}, {});
  }
  MoveBack(hostToss);
}

// mv -n never replaces a file, as MOV never does; cp -p keeps the time as COPY does, and rm
// deletes the sources as MOV does after a copy.
void BM_MvCommand500(benchmark::State& state) { CommandBench(state, Root() + "/TOSS", {"mv", "-n"}, false); }
void BM_CpCommand500(benchmark::State& state) {
  CommandBench(state, Root() + "/D/TOSS", {"cp", "-p"}, true);
}

BENCHMARK(BM_Mov500OneDrive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MvCommand500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CpCommand500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rename500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mov500AcrossDrives)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Copy500)->Unit(benchmark::kMillisecond);

}  // namespace

SKAV_BENCH_GOAL(mov_500_one_drive, "BM_Mov500OneDrive", "BM_MvCommand500", 2.0);
SKAV_BENCH_GOAL(mov_500_across_drives, "BM_Mov500AcrossDrives", "BM_CpCommand500", 2.0);
