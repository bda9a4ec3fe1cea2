// On a terminal the screen is drawn with ANSI/VT sequences and the terminal is put back at the end.
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/support.h"

namespace skav {
namespace {

TEST(Terminal, AnsiScreenAndTerminalPutBack) {
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    char* argv[] = {const_cast<char*>(SKAV_BINARY), nullptr};
    char* envp[] = {const_cast<char*>("SKAV_PAUSE=0"), const_cast<char*>("PATH=/usr/bin:/bin"),
                    nullptr};
    execve(SKAV_BINARY, argv, envp);
    _exit(127);
  }
  std::string output;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    output.append(buffer, static_cast<size_t>(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(output.find("\x1b[1;25r"), std::string::npos);        // scroll region rows 1-25
  EXPECT_NE(output.find("\x1b[2J\x1b[H"), std::string::npos);      // cleared
  EXPECT_NE(output.find("\x1b[0;1;33mSKAV  v1.99h beta"), std::string::npos);  // yellow banner
  EXPECT_NE(output.find("═"), std::string::npos);
  EXPECT_NE(output.find("\x1b[r\x1b[0m"), std::string::npos);      // put back at the end
}

}  // namespace
}  // namespace skav
