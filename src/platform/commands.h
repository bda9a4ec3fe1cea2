// SPDX-License-Identifier: GPL-2.0-or-later
// Inside the platform layer: the built-in commands of the command interpreter.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace skav::platform {

// Where a command's output goes: the screen, a redirection file, or NUL.
struct CommandOutput {
  enum class Kind { Screen, File, Nul };
  Kind kind = Kind::Screen;
  TextFile* file = nullptr;
};

void Emit(CommandOutput& out, std::string_view line);

// Each built-in command over its arguments (the words after the command word).
void VerCommand(CommandOutput& out);
void DirCommand(const std::vector<std::string>& args, CommandOutput& out);
void CopyCommand(const std::vector<std::string>& args, CommandOutput& out);

// A DOS wildcard pattern as an 11-character 8.3 template ("?" matches any character), and the
// match of a name against it, letter case ignored.
std::string CompilePattern(std::string_view pattern);
bool MatchesCompiled(std::string_view name, const std::string& compiled);

// A size with "," between groups of three digits: 1234567 gives "1,234,567".
std::string GroupedDigits(uint64_t value);

}  // namespace skav::platform
