// SPDX-License-Identifier: GPL-2.0-or-later
// The host-style options: words that begin with "--" are a POSIX caller's, never part of the
// DOS command tail. They are settled before the host is set up, so that a refused one ends the
// run before anything is read or touched.
#include "app/app_internal.h"
#include "config/config.h"
#include "services/screen_header.h"

namespace skav {

namespace {

constexpr std::string_view kUsage =
    "usage: skav [--dry-run] DUP[days] [switches] | skav [--dry-run] MOV[count] [switches] | "
    "skav --help | skav --version";

bool IsHostOption(std::string_view argument) { return argument.starts_with("--"); }

// Each known option; any other "--" word is refused.
void TakeOption(const std::string& option, HostOptions& options) {
  if (option == "--help")
    options.help = true;
  else if (option == "--version")
    options.version = true;
  else if (option == "--dry-run")
    options.dryRun = true;
  else if (options.refused.empty())
    options.refused = option;
}

}  // namespace

HostOptions TakeHostOptions(std::vector<std::string>& arguments) {
  HostOptions options;
  std::vector<std::string> dosArguments;
  for (std::string& argument : arguments) {
    if (IsHostOption(argument))
      TakeOption(argument, options);
    else
      dosArguments.push_back(std::move(argument));
  }
  arguments = std::move(dosArguments);
  return options;
}

int RefuseOption(std::string_view option) {
  platform::WriteStandardError("skav: unknown option " + std::string(option));
  platform::WriteStandardError(kUsage);
  return kExitUsage;
}

int AnswerVersion() {
  platform::WriteStandardOutput(VersionLine());
  return kExitDone;
}

}  // namespace skav
