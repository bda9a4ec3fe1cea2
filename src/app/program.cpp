// SPDX-License-Identifier: GPL-2.0-or-later
// The program's outermost frame: every end of the run, chosen or not, becomes an exit status
// here, after the screen is dumped and the terminal put back.
#include <new>

#include "app/app_internal.h"
#include "config/config.h"
#include "platform/platform.h"
#include "services/run_context.h"
#include "services/system_log.h"

namespace skav {

std::string CommandTail(const std::vector<std::string>& arguments) {
  std::string tail;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += arguments[i];
  }
  return tail;
}

void ReportFailure(const platform::Failure& failure) {
  platform::ShowFailure(failure);
  // A failure of the log itself may fail again here; the screen has the line all the same.
  if (platform::IsOpen(ctx.systemLog))
    platform::WriteLine(ctx.systemLog, platform::FailureLine(failure));
}

int RunFromTheSemaphore() {
  SemaphoreTaking taking = TakeBusySemaphore();
  RunHeader();
  if (taking == SemaphoreTaking::StaleReset) LogStaleReset();
  LogIgnoredInput();
  RemoveScratchOfGoneRuns();
  try {
    RunWork();
  } catch (const platform::RunSignalled&) {
    // Stopped at a safe point: the shutdown says so and ends with the signal's status.
  }
  return Shutdown();
}

int RunCommandTail(std::string_view commandTail) {
  int status = kExitDone;
  try {
    StartUp(commandTail);
    status = RunFromTheSemaphore();
  } catch (const platform::RunEnded& end) {
    status = end.status;
  } catch (const platform::RunSignalled& stop) {
    status = platform::SignalStatus(stop.signal);  // before the semaphore: nothing to undo
  } catch (const platform::Failure& failure) {
    ReportFailure(failure);
    status = kExitFailure;
  } catch (const std::bad_alloc&) {
    // The platform gave its reserve back for this: the line can still be shown and logged.
    ReportFailure(platform::OutOfMemoryFailure());
    status = kExitFailure;
  }
  // After an unguarded failure the lines logged so far still reach the system log.
  platform::Close(ctx.systemLog);
  return platform::FinishRun(status);
}

int RunProgram(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  HostOptions options = TakeHostOptions(arguments);
  if (!options.refused.empty()) return RefuseOption(options.refused);
  if (!options.help && options.version) return AnswerVersion();
  platform::InitHost(platform::EnvironmentEntries(), true, options.dryRun);
  return RunCommandTail(options.help ? "?" : CommandTail(arguments));
}

}  // namespace skav
