// The program's outermost frame: every end of the run, chosen or not, becomes an exit status
// here, after the screen is dumped and the terminal put back.
#include "app/app.h"
#include "platform/platform.h"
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

int RunProgram(int argc, char** argv) {
  platform::InitHost();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  int status = 0;
  try {
    StartUp(CommandTail(arguments));
    TakeBusySemaphore();
    RunHeader();
    RunWork();
    status = Shutdown();
  } catch (const platform::RunEnded& end) {
    status = end.status;
  } catch (const platform::FileFailure& failure) {
    platform::ShowFailure(failure);
    status = 1;
  }
  // After an unguarded failure the lines logged so far still reach the system log.
  platform::Close(ctx.systemLog);
  return platform::FinishRun(status);
}

}  // namespace skav
