// What a run ignores and what it refuses of its input, as the lines that name it.
#include "config/config.h"

namespace skav {

std::vector<std::string> IgnoredInputLines(const std::vector<IdleLine>& idle) {
  std::vector<std::string> lines;
  for (char letter : UnknownSwitches(ctx.command))
    lines.push_back(std::string("Switch -") + letter + " is not known here: ignored");
  for (const IdleLine& line : idle)
    if (line.misspelt.empty())
      lines.push_back("Line " + std::to_string(line.number) + " sets nothing: " + line.text);
  return lines;
}

std::string MisspeltLineText(const IdleLine& line) {
  return "Line " + std::to_string(line.number) + " misspells " + line.misspelt +
         " (not set): " + line.text;
}

}  // namespace skav
