// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/host_doubles.h"

#include <unistd.h>

#include <cerrno>

#include "platform/host_calls.h"
#include "platform/host_layers.h"

namespace skav::test {

namespace {

using platform::HostCalls;
using C = const HostCalls&;

// Builds two tables that replace one host call each, writes to standard output or file locks, and
// pass the others on. They live in one static object, so they outlast the functions that stack
// them.
struct Doubles {
  HostCalls capture;
  std::string output;
  HostCalls noLocks;
};
Doubles doubles;

ssize_t CaptureWrite(C c, int fd, const void* data, size_t size) {
  if (fd != STDOUT_FILENO) return c.below->write(*c.below, fd, data, size);
  doubles.output.append(static_cast<const char*>(data), size);
  return static_cast<ssize_t>(size);
}

int RefusedFlock(C, int, int) {
  errno = ENOLCK;
  return -1;
}

}  // namespace

void CaptureStandardOutput() {
  doubles.output.clear();
  const platform::HostCalls* base = platform::host.base;
  // Capturing over the capture table itself would make it its own below, and a passed-on call
  // would never end; a repeated capture therefore starts from the Posix calls.
  if (!base || base == &doubles.capture) base = &platform::PosixCalls();
  doubles.capture = platform::PassingOn(*base, nullptr);
  doubles.capture.write = CaptureWrite;
  platform::StackHostCalls(doubles.capture);
}

const std::string& CapturedOutput() { return doubles.output; }

void RefuseLocks() {
  doubles.noLocks = platform::PassingOn(platform::PosixCalls(), nullptr);
  doubles.noLocks.flock = RefusedFlock;
  platform::StackHostCalls(doubles.noLocks);
}

}  // namespace skav::test
