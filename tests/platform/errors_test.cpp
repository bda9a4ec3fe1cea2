// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace skav::platform {
namespace {

// Checks how a Failure turns into text and into an exception. A table of failures goes through
// FailureText, and each code alone through ErrorText, which has to give the leading part of the
// same text. Must is then given an empty optional and a real failure, and what it throws goes
// through FailureText again, so code, operation and path are shown to survive the throw.
TEST(FailureText, NamesTheErrorItsCodeTheOperationAndThePath) {
  const struct {
    Failure failure;
    const char* text;
  } cases[] = {
      {{kOutOfMemory, "", ""}, "Out of memory (7)"},
      {{kBadFileName, "opening", ""}, "Bad file name or number (52) opening "},
      {{kFileNotFound, "reading", "C:\\IDX\\RECEIVED.NOT"},
       "File not found (53) reading C:\\IDX\\RECEIVED.NOT"},
      {{kDeviceIoError, "writing", "SKAV.LOG"}, "Device I/O error (57) writing SKAV.LOG"},
      {{kFileExists, "renaming", "C:\\IN\\A.ZIP to C:\\HOLD\\A.ZIP"},
       "File already exists (58) renaming C:\\IN\\A.ZIP to C:\\HOLD\\A.ZIP"},
      {{kDiskFull, "closing", "C:\\IDX\\STIC.MSG"}, "Disk full (61) closing C:\\IDX\\STIC.MSG"},
      {{kBadName, "creating", "C:\\IN\\"}, "Bad file name (64) creating C:\\IN\\"},
      {{kDeviceUnavailable, "syncing", "/srv/bbs"}, "Device unavailable (68) syncing /srv/bbs"},
      {{kPermissionDenied, "deleting", "A"}, "Permission denied (70) deleting A"},
      {{kDiskNotReady, "", ""}, "Disk not ready (71)"},
      {{kDiskMediaError, "", ""}, "Disk-media error (72)"},
      {{kAccessError, "setting aside", "B"}, "Path/File access error (75) setting aside B"},
      {{kPathNotFound, "opening", "C:\\BBS\\IDX\\RECEIVED.NOT"},
       "Path not found (76) opening C:\\BBS\\IDX\\RECEIVED.NOT"},
      {{99, "", ""}, "Error (99)"},  // a code without a name of its own
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FailureText(c.failure), c.text) << c.failure.code;
    // The code alone gives the error part, as lines that say the operation their own way use it.
    std::string alone = c.text;
    // The first closing parenthesis ends the code: in "Disk full (61) closing ..." it is at index
    // 13, so the first 14 characters, "Disk full (61)", are expected.
    EXPECT_EQ(ErrorText(c.failure.code), alone.substr(0, alone.find(')') + 1)) << c.failure.code;
  }
}

TEST(Must, ThrowsTheFailureGivenAndPassesNone) {
  EXPECT_NO_THROW(Must(std::optional<Failure>()));
  try {
    Must(Failure{kDiskFull, "writing", "C:\\IDX\\SKAV.LOG"});
    // Without this line, a Must that returned normally would skip the handler and the test would
    // pass.
    FAIL() << "no failure thrown";
  } catch (const Failure& thrown) {
    EXPECT_EQ(FailureText(thrown), "Disk full (61) writing C:\\IDX\\SKAV.LOG");
  }
}

}  // namespace
}  // namespace skav::platform
