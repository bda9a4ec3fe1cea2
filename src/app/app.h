// Run control: the entry, the command line and help screens, start-up, the busy semaphore, the
// run header, the shutdown and the error reporter.
#pragma once

#include <string>
#include <vector>

namespace skav {

// The whole run: sets up the host, runs, and turns every end into an exit status.
int RunProgram(int argc, char** argv);

// The command tail as DOS would hand it: the arguments joined by single blanks.
std::string CommandTail(const std::vector<std::string>& arguments);

// Clears nothing; shows the two yellow banner lines at the cursor and sets the colour to grey.
void ShowBanner();

}  // namespace skav
