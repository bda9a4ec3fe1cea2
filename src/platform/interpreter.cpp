// SPDX-License-Identifier: GPL-2.0-or-later
// The command interpreter. It stands in for COMMAND.COM with three built-in commands and one
// output redirection; it never starts a host shell or program, so no file name or other text
// that reaches it can ever become a command.
//
// Deviations from COMMAND.COM: only VER, DIR and COPY exist (anything else writes "Bad command
// or file name"); only "> target" at the end of the line redirects; no batch syntax, pipes or
// environment expansion.
#include "platform/commands.h"
#include "platform/paths_internal.h"

namespace skav::platform {

namespace {

std::vector<std::string> Words(std::string_view line) { return SplitOn(line, " \t"); }

// Splits "> target" off the words; "" when there is none.
std::string TakeRedirection(std::vector<std::string>& words, bool& redirected) {
  redirected = false;
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i][0] != '>') continue;
    std::string target = words[i].size() > 1 ? words[i].substr(1)
                         : i + 1 < words.size() ? words[i + 1]
                                                : std::string();
    words.resize(i);
    redirected = true;
    return target;
  }
  return {};
}

}  // namespace

void Emit(CommandOutput& out, std::string_view line) {
  switch (out.kind) {
    case CommandOutput::Kind::Screen: PrintLine(line); break;
    case CommandOutput::Kind::File: WriteLine(*out.file, line); break;
    case CommandOutput::Kind::Nul: break;
  }
}

void RunCommand(std::string_view commandLine) {
  std::vector<std::string> words = Words(commandLine);
  bool redirected = false;
  std::string target = TakeRedirection(words, redirected);
  CommandOutput out;
  TextFile file;
  if (redirected) {
    std::string upper = UpperText(target);
    if (upper == "NUL" || upper == "NUL:") {
      out.kind = CommandOutput::Kind::Nul;
    } else if (!OpenForWriting(file, target)) {
      out.kind = CommandOutput::Kind::File;
      out.file = &file;
    } else {
      PrintLine("File creation error");
      return;
    }
  }
  if (words.empty()) return;
  std::string command = UpperText(words[0]);
  std::vector<std::string> args(words.begin() + 1, words.end());
  if (command == "VER")
    VerCommand(out);
  else if (command == "DIR")
    DirCommand(args, out);
  else if (command == "COPY")
    CopyCommand(args, out);
  else
    Emit(out, "Bad command or file name");
  Close(file);
}

void VerCommand(CommandOutput& out) {
  Emit(out, "");
  Emit(out, host.settings.dosVersion);
  Emit(out, "");
}

std::string VerTableCode(std::string_view upperLine, std::string code) {
  static const struct {
    const char* text;
    const char* code;
  } kTable[] = {
      {"MS-DOS VERSION 3.00", "M30"}, {"MS-DOS VERSION 3.30", "M30"},
      {"MS-DOS VERSION 3.31", "M30"}, {"MS-DOS VERSION 4.00", "M50"},
      {"MS-DOS VERSION 4.01", "M50"}, {"MS-DOS VERSION 5.00", "M50"},
      {"MS-DOS VERSION 6.00", "M50"}, {"MS-DOS VERSION 6.20", "M62"},
      {"IBM PERSONAL COMPUTER DOS VERSION  3.00", "M30"},
      {"IBM PERSONAL COMPUTER DOS VERSION  3.30", "M30"},
      {"IBM PERSONAL COMPUTER DOS VERSION  3.31", "M30"},
      {"IBM PERSONAL COMPUTER DOS VERSION  4.00", "M50"},
      {"IBM PERSONAL COMPUTER DOS VERSION  4.01", "M50"},
      {"IBM DOS VERSION 5.0", "M50"}, {"IBM DOS VERSION 6.1", "M50"}, {"4DOS", "450"},
  };
  for (const auto& row : kTable)
    if (upperLine.find(row.text) != std::string_view::npos) code = row.code;
  return code;
}

std::string DirPrintLayout() {
  std::string code = VerTableCode(UpperText(host.settings.dosVersion), "");
  return code.empty() ? "M62" : code;
}

std::string GroupedDigits(uint64_t value) {
  std::string digits = std::to_string(value);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

}  // namespace skav::platform
