// SPDX-License-Identifier: GPL-2.0-or-later
// What every fuzz target shares. Each input runs in a scratch directory of the fuzzing process,
// emptied before the input, which is then the working directory and the root of every drive,
// with the platform set up afresh (no terminal, no output, pauses off, a fixed clock) and the
// run's state emptied. The two ends a run may choose (EndRun, and an unguarded file failure
// through Must) are ordinary outcomes of an input; any other exception, a crash, a sanitizer
// report or a failed Require is a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace skav::fuzz {

// One input's run. The constructor empties the scratch directory, makes the directories `dirs`
// in it (host paths relative to it), enters it and sets up the platform; the destructor returns
// to the directory the fuzzer runs in, where it keeps its corpus.
struct InputRun {
  explicit InputRun(std::initializer_list<std::string_view> dirs = {});
  ~InputRun();
  InputRun(const InputRun&) = delete;
  InputRun& operator=(const InputRun&) = delete;

  // Writes `data` to the file `name` (a host path relative to the scratch directory).
  void WriteFile(std::string_view name, std::string_view data) const;
};

// Runs `step`; the ends that a run chooses or that an unguarded failure forces stop it quietly.
template <typename Step>
void RunGuarded(Step step) {
  try {
    step();
  } catch (const platform::RunEnded&) {
  } catch (const platform::Failure&) {
  }
}

// True when `text` holds "..": a relative path can climb out of the working directory with it,
// and so out of the scratch directory. Targets whose input names paths skip such inputs, so that
// the fuzzer never touches a file outside its scratch directory. (Every drive, and every path
// from a root, stays inside it.)
bool MayLeaveScratch(std::string_view text);

// A property of the program that must hold for every input: aborts, with `what` on standard
// error, when `holds` is false, and the fuzzer keeps the input.
void Require(bool holds, const char* what);

// Require for two lists of lines: when they differ, both are shown before the abort.
void RequireSameLines(const std::vector<std::string>& got, const std::vector<std::string>& wanted,
                      const char* what);

// The input as text.
inline std::string_view InputText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace skav::fuzz
