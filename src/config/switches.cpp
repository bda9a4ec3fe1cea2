// SPDX-License-Identifier: GPL-2.0-or-later
// The switches of the command line and the trailing-backslash rule of directory settings.
#include "config/config.h"
#include "services/text.h"

namespace skav {

CommandLine ParseCommandLine(std::string_view commandTail) {
  CommandLine command;
  command.text = UpperCase(TrimLeadingBlanks(commandTail));
  const std::string& text = command.text;
  command.word = text.substr(0, 3);
  command.number = WholeNumber(ReadNumber(std::string_view(text).substr(command.word.size())));
  for (size_t at = 0; at + 2 < text.size(); ++at) {
    char letter = text[at + 2];
    if (text[at] != ' ' || text[at + 1] != '-' || letter < 'A' || letter > 'Z') continue;
    Switch& found = command.switches[static_cast<size_t>(letter - 'A')];
    if (found.given) continue;
    found.given = true;
    size_t start = at + 3;
    found.value = text.substr(start, text.find(' ', start) - start);
  }
  size_t dos = text.find(" -DOS");
  if (dos != std::string::npos) command.dosLayout = text.substr(dos + 5, 3);
  return command;
}

namespace {

// The switch of an upper-case letter; any other character names none.
const Switch& SwitchOf(const CommandLine& command, char letter) {
  static const Switch kNone;
  if (letter < 'A' || letter > 'Z') return kNone;
  return command.switches[static_cast<size_t>(letter - 'A')];
}

}  // namespace

std::vector<char> UnknownSwitches(const CommandLine& command) {
  // -p is MOV's alone, -r DUP's alone; -d is known only as the start of -dos.
  std::string_view known = command.word == "MOV" ? "COTSXLMFKPVW" : "COTSXLMFKRVW";
  std::vector<char> unknown;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (!HasSwitch(command, letter) || Contains(known, std::string_view(&letter, 1))) continue;
    if (letter == 'D' && command.dosLayout) continue;
    unknown.push_back(letter);
  }
  return unknown;
}

bool HasSwitch(const CommandLine& command, char letter) { return SwitchOf(command, letter).given; }

const std::string& SwitchValue(const CommandLine& command, char letter) {
  return SwitchOf(command, letter).value;
}

// A host path written with "/" keeps "/" as its separator, also the one added.
std::string WithTrailingBackslash(std::string_view text) {
  std::string result(text);
  if (!result.empty() && (result.back() == '\\' || result.back() == '/')) return result;
  bool hostPath = result.find('/') != std::string::npos && result.find('\\') == std::string::npos;
  result += hostPath ? '/' : '\\';
  return result;
}

}  // namespace skav
