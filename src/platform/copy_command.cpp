// SPDX-License-Identifier: GPL-2.0-or-later
// The built-in COPY of one file. The copy keeps the source's modification time and permission
// bits, never follows a link at either end and is written under a scratch name that DIR never
// shows, then renamed into place, so that no half-written file ever carries the real name.
//
// Deviations from MS-DOS COPY: one source file, no wildcards, no switches, no concatenation.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host_calls.h"
#include "platform/commands.h"
#include "platform/files_internal.h"
#include "platform/paths_internal.h"

namespace skav::platform {

namespace {

void NotCopied(CommandOutput& out, std::string_view reason) {
  Emit(out, reason);
  Emit(out, "        0 file(s) copied");
}

// A directory named as the destination is followed even through a link: the sysop's
// directories may well be links. Only the file at either end is never followed.
bool IsDirectory(const std::string& hostPath) {
  struct stat st;
  return sys::fstatat(AT_FDCWD, hostPath.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

std::string_view ReasonNotCopied(FileErrorCode code) {
  if (code == kPathNotFound || code == kFileNotFound) return "Path not found";
  return code == kDiskFull ? "Insufficient disk space" : "File creation error";
}

// COPY of the open source file to the destination of `args`.
void CopyOpenSource(const std::vector<std::string>& args, const HostPath& source, int in,
                    const struct stat& sourceStat, CommandOutput& out) {
  // The destination: into a directory under the source's name, or the file named.
  std::string target;
  bool targetExists = false;
  if (args.size() < 2) {
    target = HostName(source.host);
    targetExists = true;
  } else {
    HostPath dest = ResolvePath(args[1]);
    if (dest.error != kOk) return NotCopied(out, "Path not found");
    bool intoDirectory = dest.exists && IsDirectory(dest.host);
    if (!intoDirectory && dest.endsInSeparator) return NotCopied(out, "Path not found");
    if (intoDirectory) {
      HostPath inside = ResolvePath(args[1] + "\\" + HostName(source.host));
      if (inside.error != kOk) return NotCopied(out, "Path not found");
      dest = inside;
    }
    target = DestinationFor(source, dest);
    targetExists = dest.exists;
  }
  struct stat targetStat;
  if (targetExists && sys::lstat(target.c_str(), &targetStat) == 0) {
    if (SameFile(targetStat, sourceStat)) return NotCopied(out, "File cannot be copied onto itself");
    if (!Replaceable(targetStat)) return NotCopied(out, "Access denied");
  }
  if (FileErrorCode code = CopyOpenFile(in, sourceStat, target, true))
    return NotCopied(out, ReasonNotCopied(code));
  Emit(out, "        1 file(s) copied");
}

}  // namespace

void CopyCommand(const std::vector<std::string>& args, CommandOutput& out) {
  if (args.empty()) return NotCopied(out, "Required parameter missing");
  HostPath source = ResolvePath(args[0]);
  int in = -1;
  struct stat sourceStat;
  if (source.error != kOk || !source.exists ||
      OpenRegular(source.host, O_RDONLY, in, sourceStat) != kOk)
    return NotCopied(out, "File not found - " + UpperText(args[0]));
  CopyOpenSource(args, source, in, sourceStat, out);
  sys::close(in);
}

}  // namespace skav::platform
