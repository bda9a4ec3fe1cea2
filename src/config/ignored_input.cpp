// SPDX-License-Identifier: GPL-2.0-or-later
// What a run ignores and what it refuses of its input, as the lines that name it.
#include "config/config.h"
#include "services/text.h"

namespace skav {

namespace {

// A configuration line as a screen and log line shows it: control characters as "?", so that
// no line is split or carries an escape sequence.
std::string Shown(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return text;
}

}  // namespace

std::vector<std::string> IgnoredInputLines(const std::vector<IdleLine>& idle) {
  std::vector<std::string> lines;
  for (char letter : Switches().unknownSwitches)
    lines.push_back(std::string("Switch -") + letter + " is not known here: ignored");
  for (const IdleLine& line : idle)
    if (line.misspelt.empty())
      lines.push_back("Line " + std::to_string(line.number) + " sets nothing: " + Shown(line.text));
  return lines;
}

void ShowIgnoredInput(const std::vector<IdleLine>& idle) {
  for (const std::string& line : IgnoredInputLines(idle)) platform::PrintLine(FitToScreen(line));
}

std::string MisspeltLineText(const IdleLine& line) {
  return "Line " + std::to_string(line.number) + " misspells " + line.misspelt +
         " (not set): " + Shown(line.text);
}

}  // namespace skav
