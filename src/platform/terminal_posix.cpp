// Standard output and the terminal on a POSIX host: buffered output, raw keyboard mode, the
// scroll region, and putting everything back at every end of the run, also on Ctrl-C and SIGTERM.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/platform.h"
#include "platform/terminal.h"

namespace skav::platform {

namespace {

std::string pending;
bool keyboardRaw = false;
bool screenTaken = false;
struct termios savedTermios;

void WriteAll(const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(STDOUT_FILENO, data, size);
    if (n <= 0) return;  // a closed standard output loses the screen text, nothing else
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// Async-signal-safe: only tcsetattr and write.
void PutTerminalBack() {
  if (keyboardRaw) {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
    keyboardRaw = false;
  }
  if (screenTaken) {
    static const char reset[] = "\x1b[r\x1b[0m\x1b[25;1H\r\n";
    WriteAll(reset, sizeof reset - 1);
    screenTaken = false;
  }
}

extern "C" void OnSignal(int sig) {
  PutTerminalBack();
  _exit(sig == SIGINT ? 130 : 143);
}

}  // namespace

void FlushOutput() {
  if (!pending.empty()) {
    WriteAll(pending.data(), pending.size());
    pending.clear();
  }
}

void EmitText(std::string_view utf8) {
  if (!host.writeOutput) return;
  pending.append(utf8);
  if (pending.size() > 4096) FlushOutput();
}

void EmitControl(std::string_view sequence) {
  if (host.writeOutput && host.stdoutTerminal) EmitText(sequence);
}

void StartTerminal() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  if (host.stdinTerminal && !keyboardRaw && tcgetattr(STDIN_FILENO, &savedTermios) == 0) {
    struct termios raw = savedTermios;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));  // ISIG stays: Ctrl-C still works
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) keyboardRaw = true;
  }
  if (host.stdoutTerminal && host.writeOutput) {
    screenTaken = true;
    EmitControl("\x1b[1;25r\x1b[2J\x1b[H");
  }
}

void StopTerminal() {
  FlushOutput();
  PutTerminalBack();
}

void RestoreTerminal() { PutTerminalBack(); }

bool KeyFromTerminal(bool take) {
  if (!keyboardRaw) return false;
  static int buffered = -1;
  if (buffered < 0) {
    unsigned char c;
    if (read(STDIN_FILENO, &c, 1) == 1) buffered = c;
  }
  if (buffered < 0) return false;
  if (take) buffered = -1;
  return true;
}

bool WaitForTerminalKey(int seconds) {
  // Polls in short steps so that a key ends the pause promptly.
  for (int tenth = 0; tenth < seconds * 10; ++tenth) {
    if (KeyFromTerminal(false)) return true;
    usleep(100000);
  }
  return KeyFromTerminal(false);
}

}  // namespace skav::platform
