// SPDX-License-Identifier: GPL-2.0-or-later
// Standard output and the terminal on a POSIX host: buffered output, raw keyboard mode, the
// scroll region, waiting for a key, and putting everything back at every end of the run (a stop
// signal ends the run through its shutdown, which ends here too).
#include <sys/select.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dry_run.h"
#include "platform/files_internal.h"
#include "platform/host_calls.h"
#include "platform/platform.h"
#include "platform/state.h"
#include "platform/terminal.h"

namespace skav::platform {

namespace {

// Output not yet written, the terminal as the run found it and what the run did to it, and a
// key read from it and not yet taken.
struct Terminal {
  std::string pending;
  bool keyboardRaw = false;
  bool screenTaken = false;
  struct termios savedTermios {};
  int bufferedKey = -1;
};

Terminal& TheTerminal() { return OwnState<Terminal>(StatePart::Terminal); }

// A closed standard output loses the screen text, nothing else.
void WriteOut(std::string_view text, int fd = STDOUT_FILENO) { (void)WriteAll(fd, text); }

void PutTerminalBack() {
  Terminal& t = TheTerminal();
  if (t.keyboardRaw) {
    sys::tcsetattr(STDIN_FILENO, TCSANOW, &t.savedTermios);
    t.keyboardRaw = false;
  }
  if (t.screenTaken) {
    static const char reset[] = "\x1b[r\x1b[0m\x1b[25;1H\r\n";
    WriteOut({reset, sizeof reset - 1});
    t.screenTaken = false;
  }
}

void WritePending() {
  std::string& pending = TheTerminal().pending;
  if (pending.empty()) return;
  WriteOut(pending);
  pending.clear();
}

// The time left until `deadline` (CLOCK_MONOTONIC); false when it has passed.
bool TimeLeft(const struct timespec& deadline, struct timespec& left) {
  struct timespec now;
  sys::clockGettime(CLOCK_MONOTONIC, &now);
  left.tv_sec = deadline.tv_sec - now.tv_sec;
  left.tv_nsec = deadline.tv_nsec - now.tv_nsec;
  if (left.tv_nsec < 0) {
    left.tv_nsec += 1000000000L;
    --left.tv_sec;
  }
  return left.tv_sec >= 0;
}

}  // namespace

void WriteStandardOutput(std::string_view line) {
  std::string text = std::string(line) + "\n";
  WriteOut(text);
}

void WriteStandardError(std::string_view line) {
  std::string text = std::string(line) + "\n";
  WriteOut(text, STDERR_FILENO);
}

void FlushOutput() {
  SendOpenPlainLine();
  WritePending();
}

void DiscardOutput() { TheTerminal().pending.clear(); }

void EmitText(std::string_view utf8) {
  if (!host.writeOutput) return;
  std::string& pending = TheTerminal().pending;
  if (host.settings.dryRun)
    pending.append(DryRunMarked(utf8));
  else
    pending.append(utf8);
  if (pending.size() > 4096) WritePending();
}

void EmitControl(std::string_view sequence) {
  if (host.writeOutput && host.stdoutTerminal) EmitText(sequence);
}

void StartTerminal() {
  CatchStopSignals();
  Terminal& t = TheTerminal();
  if (host.stdinTerminal && !t.keyboardRaw && sys::tcgetattr(STDIN_FILENO, &t.savedTermios) == 0) {
    struct termios raw = t.savedTermios;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));  // ISIG stays: Ctrl-C still works
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (sys::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) t.keyboardRaw = true;
  }
  if (host.stdoutTerminal && host.writeOutput) {
    t.screenTaken = true;
    EmitControl("\x1b[1;25r\x1b[2J\x1b[H");
  }
}

void StopTerminal() {
  EndPlainLine();
  FlushOutput();
  PutTerminalBack();
}

void RestoreTerminal() { PutTerminalBack(); }

bool KeyFromTerminal(bool take) {
  Terminal& t = TheTerminal();
  if (!t.keyboardRaw) return false;
  int& buffered = t.bufferedKey;
  if (buffered < 0) {
    unsigned char c;
    if (sys::read(STDIN_FILENO, &c, 1) == 1) buffered = c;
  }
  if (buffered < 0) return false;
  if (take) buffered = -1;
  return true;
}

bool KeyboardWatched() { return TheTerminal().keyboardRaw; }

bool WaitForKeyOrSignal(int seconds, bool watchKeyboard) {
  struct timespec deadline;
  sys::clockGettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += seconds;
  // The stop signals stay blocked except inside pselect, so that one arriving just before the
  // wait still ends it at once.
  sigset_t stops = StopSignals(), saved;
  sys::sigprocmask(SIG_BLOCK, &stops, &saved);
  bool key = false;
  struct timespec left;
  while (!key && PendingSignal() == 0 && TimeLeft(deadline, left)) {
    if (watchKeyboard && KeyFromTerminal(false)) {
      key = true;
      break;
    }
    fd_set input;
    FD_ZERO(&input);
    if (watchKeyboard) FD_SET(STDIN_FILENO, &input);
    int ready = sys::pselect(watchKeyboard ? STDIN_FILENO + 1 : 0, &input, &left, &saved);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0) {
      key = KeyFromTerminal(false);
      // Readable without a key (the terminal hung up): the rest of the pause is only waited.
      if (!key) watchKeyboard = false;
    }
  }
  sys::sigprocmask(SIG_SETMASK, &saved, nullptr);
  return key;
}

}  // namespace skav::platform
