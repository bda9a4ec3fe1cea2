// SPDX-License-Identifier: GPL-2.0-or-later
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "services/run_context.h"

namespace skav::fuzz {

namespace {

namespace fs = std::filesystem;

// The directory the fuzzer was started in; taken before the first input leaves it.
const std::string& FuzzerDirectory() {
  static const std::string* directory = new std::string(fs::current_path().string());
  return *directory;
}

void RemoveScratch();

// Made once per process, on the first input, and removed when the process ends normally. Never
// destroyed, so that the removal at exit still knows it.
const std::string& Scratch() {
  static const std::string* scratch = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/skav-fuzz-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) {
      std::perror("skav fuzz: scratch directory");
      std::abort();
    }
    return new std::string(fs::canonical(buffer.data()).string());
  }();
  static const bool removedAtExit = std::atexit(RemoveScratch) == 0;
  (void)removedAtExit;
  return *scratch;
}

void RemoveScratch() {
  std::error_code ignored;
  fs::remove_all(Scratch(), ignored);
}

void EmptyScratch() {
  for (const fs::directory_entry& entry : fs::directory_iterator(Scratch()))
    fs::remove_all(entry.path());
}

std::vector<std::string> HostSettings() {
  std::vector<std::string> env = {"SKAV_PAUSE=0", "SKAV_CLOCK=02-14-1994 10:00:00"};
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    env.push_back(std::string("SKAV_DRIVE_") + letter + "=" + Scratch());
  return env;
}

}  // namespace

InputRun::InputRun(std::initializer_list<std::string_view> dirs) {
  FuzzerDirectory();  // known before the working directory changes
  EmptyScratch();
  for (std::string_view dir : dirs) fs::create_directories(fs::path(Scratch()) / dir);
  if (chdir(Scratch().c_str()) != 0) Require(false, "entering the scratch directory");
  static const std::vector<std::string> settings = HostSettings();
  platform::InitHost(settings, false);
  std::destroy_at(&ctx);  // a fresh run context, settings and command line
  std::construct_at(&ctx);
  SettingsForStartUp() = RunSettings{};
  SwitchesForStartUp() = CommandLine{};
  ChecksForStartUp() = CheckState{};
}

InputRun::~InputRun() {
  platform::InitHost({}, false);
  if (chdir(FuzzerDirectory().c_str()) != 0) std::abort();
}

void InputRun::WriteFile(std::string_view name, std::string_view data) const {
  std::ofstream out(fs::path(Scratch()) / name, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  if (!out) Require(false, "writing the input file");
}

bool MayLeaveScratch(std::string_view text) { return text.find("..") != std::string_view::npos; }

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "skav fuzz: property failed: %s\n", what);
  std::abort();
}

void RequireSameLines(const std::vector<std::string>& got, const std::vector<std::string>& wanted,
                      const char* what) {
  if (got == wanted) return;
  std::fprintf(stderr, "skav fuzz: got %zu lines:\n", got.size());
  for (const std::string& line : got) std::fprintf(stderr, "  [%s]\n", line.c_str());
  std::fprintf(stderr, "skav fuzz: wanted %zu lines:\n", wanted.size());
  for (const std::string& line : wanted) std::fprintf(stderr, "  [%s]\n", line.c_str());
  Require(false, what);
}

}  // namespace skav::fuzz

// libFuzzer writes a crashing input into its working directory, which is the scratch directory
// while an input runs: unless told otherwise, it writes into the directory it was started in.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i)
    if (std::strncmp((*argv)[i], "-artifact_prefix=", 17) == 0 ||
        std::strncmp((*argv)[i], "-exact_artifact_path=", 21) == 0)
      return 0;
  static std::string prefix = "-artifact_prefix=" + skav::fuzz::FuzzerDirectory() + "/";
  static std::vector<char*> arguments;
  arguments.assign(*argv, *argv + *argc);
  arguments.push_back(prefix.data());
  arguments.push_back(nullptr);
  *argc += 1;
  *argv = arguments.data();
  return 0;
}
