// The switches of the command line and the trailing-backslash rule of directory settings.
#include "config/config.h"

namespace skav {

bool HasSwitch(std::string_view text) {
  return ctx.settings.CommandLine.find(text) != std::string::npos;
}

std::string SwitchValue(std::string_view text) {
  size_t at = ctx.settings.CommandLine.find(text);
  if (at == std::string::npos) return {};
  std::string_view rest = std::string_view(ctx.settings.CommandLine).substr(at + text.size());
  return std::string(rest.substr(0, rest.find(' ')));
}

// A host path written with "/" already ends in a separator when it ends in "/".
std::string WithTrailingBackslash(std::string_view text) {
  std::string result(text);
  if (result.empty() || (result.back() != '\\' && result.back() != '/')) result += '\\';
  return result;
}

}  // namespace skav
