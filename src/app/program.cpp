// The program's outermost frame: every end of the run, chosen or not, becomes an exit status
// here, after the screen is dumped and the terminal put back.
#include "app/app.h"
#include "platform/platform.h"

namespace skav {

std::string CommandTail(const std::vector<std::string>& arguments) {
  std::string tail;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += arguments[i];
  }
  return tail;
}

void ShowBanner() {
  platform::SetColour(platform::kYellow);
  std::string title = "SKAV  v1.99h beta";
  title.append(42 - title.size(), ' ');
  platform::PrintLine(title + "02-12-94");
  platform::PrintLine(std::string(50, platform::kDoubleLine));
  platform::SetColour(platform::kGrey);
}

int RunProgram(int argc, char** argv) {
  platform::InitHost();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  int status = 0;
  try {
    platform::ClearScreen();
    ShowBanner();
    (void)CommandTail(arguments);
  } catch (const platform::RunEnded& end) {
    status = end.status;
  } catch (const platform::FileFailure& failure) {
    platform::ShowFailure(failure);
    status = 1;
  }
  return platform::FinishRun(status);
}

}  // namespace skav
