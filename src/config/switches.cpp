// SPDX-License-Identifier: GPL-2.0-or-later
// The command line, read once into its named fields; the run's settings; the trailing-backslash
// rule of directory settings.
#include <array>

#include "config/config.h"
#include "services/text.h"

namespace skav {

namespace {

CommandLine commandLine;
RunSettings runSettings;
CheckState checkState;

struct Switch {
  bool given = false;
  std::string value;
};

using SwitchTable = std::array<Switch, 26>;  // " -A" to " -Z"

// Every switch of the text, by its letter: the first occurrence and the value after it.
SwitchTable ReadSwitches(const std::string& text) {
  SwitchTable switches;
  for (size_t at = 0; at + 2 < text.size(); ++at) {
    char letter = text[at + 2];
    if (text[at] != ' ' || text[at + 1] != '-' || letter < 'A' || letter > 'Z') continue;
    Switch& found = switches[static_cast<size_t>(letter - 'A')];
    if (found.given) continue;
    found.given = true;
    size_t start = at + 3;
    found.value = text.substr(start, text.find(' ', start) - start);
  }
  return switches;
}

const Switch& Of(const SwitchTable& switches, char letter) {
  return switches[static_cast<size_t>(letter - 'A')];
}

std::optional<std::string> ValueOf(const SwitchTable& switches, char letter) {
  const Switch& found = Of(switches, letter);
  return found.given ? std::optional<std::string>(found.value) : std::nullopt;
}

// A number as DOS callers glue it to the command: digits with an optional sign and at most one
// decimal point ("7", "-1", "1.5").
bool IsNumberWord(std::string_view text) {
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  bool digit = false;
  int points = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9')
      digit = true;
    else if (c == '.' && ++points == 1)
      continue;
    else
      return false;
  }
  return digit;
}

Command CommandOf(const std::string& text, HelpScreen help) {
  if (help != HelpScreen::None) return Command::Help;
  return text.starts_with("MOV") ? Command::Mov : Command::Dup;
}

std::vector<char> UnknownLetters(const SwitchTable& switches, const CommandLine& command) {
  // -p is MOV's alone, -r DUP's alone; -d is known only as the start of -dos.
  std::string_view known = command.command == Command::Mov ? "COTSXLMFKPVW" : "COTSXLMFKRVW";
  std::vector<char> unknown;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (!Of(switches, letter).given || Contains(known, std::string_view(&letter, 1))) continue;
    if (letter == 'D' && command.dosLayout) continue;
    unknown.push_back(letter);
  }
  return unknown;
}

}  // namespace

HelpScreen SelectHelp(std::string_view line) {
  if (line.empty() || line == "?") return HelpScreen::General;
  if (line.starts_with("DUP?") || line.starts_with("DUP ?")) return HelpScreen::Dup;
  if (line.starts_with("MOV?") || line.starts_with("MOV ?")) return HelpScreen::Mov;
  if (!line.starts_with("DUP") && !line.starts_with("MOV")) return HelpScreen::General;
  // The first word is the command: the word itself, or the word and a number glued to it.
  std::string_view glued = line.substr(0, line.find(' ')).substr(3);
  if (!glued.empty() && !IsNumberWord(glued)) return HelpScreen::NoCommand;
  return HelpScreen::None;
}

CommandLine ParseCommandLine(std::string_view commandTail) {
  CommandLine command;
  command.text = UpperCase(TrimLeadingBlanks(commandTail));
  const std::string& text = command.text;
  command.help = SelectHelp(text);
  command.command = CommandOf(text, command.help);
  std::string_view afterWord = std::string_view(text).substr(std::min<size_t>(3, text.size()));
  command.number = WholeNumber(ReadNumber(afterWord));
  command.zeroAge = Contains(text, "DUP0") || Contains(text, "DUP 0");
  SwitchTable switches = ReadSwitches(text);
  command.configPath = ValueOf(switches, 'C');
  command.origination = ValueOf(switches, 'O');
  command.termination = ValueOf(switches, 'T');
  command.safeDir = ValueOf(switches, 'S');
  command.indexFile = ValueOf(switches, 'X');
  command.systemLog = ValueOf(switches, 'L');
  command.movLog = ValueOf(switches, 'M');
  command.fileSpec = ValueOf(switches, 'F');
  command.keep = Of(switches, 'K').given;
  command.post = Of(switches, 'P').given;
  command.verify = Of(switches, 'V').given;
  command.reprocess = Of(switches, 'R').given;
  command.sessionEnded = Of(switches, 'W').given;
  size_t dos = text.find(" -DOS");
  if (dos != std::string::npos) command.dosLayout = text.substr(dos + 5, 3);
  command.unknownSwitches = UnknownLetters(switches, command);
  return command;
}

const CommandLine& Switches() { return commandLine; }
const RunSettings& Settings() { return runSettings; }
CommandLine& SwitchesForStartUp() { return commandLine; }
RunSettings& SettingsForStartUp() { return runSettings; }
const CheckState& Checks() { return checkState; }
CheckState& ChecksForStartUp() { return checkState; }

Settling RunSettling() {
  return {.seconds = Settings().SETTLE_TIME, .sessionEnded = Switches().sessionEnded};
}

RunPlaces Places() {
  const RunSettings& s = Settings();
  return {.inbound = s.SATELITE_IN,
          .hold = s.HOLD_DIR,
          .toss = s.TOSS_DIR,
          .safe = s.SAFE_DIR,
          .index = s.INDEX_DIR,
          .sem = s.SEM_DIR,
          .configPath = s.ConfigPath,
          .indexFile = s.IndexFile,
          .systemLog = s.SystemLogPath,
          .movLog = s.MovLogPath,
          .uploadLog = s.UploadLogPath,
          .uploadList = s.UPLD_FILE};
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
