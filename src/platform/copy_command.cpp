// The built-in COPY of one file. The copy keeps the source's modification time and is written
// under a scratch name that DIR never shows, then renamed into place, so that no half-written
// file ever carries the real name.
//
// Deviations from MS-DOS COPY: one source file, no wildcards, no switches, no concatenation.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/commands.h"
#include "platform/paths_internal.h"

namespace skav::platform {

namespace {

void NotCopied(CommandOutput& out, std::string_view reason) {
  Emit(out, reason);
  Emit(out, "        0 file(s) copied");
}

bool IsDirectory(const std::string& hostPath) {
  struct stat st;
  return stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void CopyCommand(const std::vector<std::string>& args, CommandOutput& out) {
  if (args.empty()) return NotCopied(out, "Required parameter missing");
  HostPath source = ResolvePath(args[0]);
  struct stat sourceStat;
  if (source.error != kOk || !source.exists || stat(source.host.c_str(), &sourceStat) != 0 ||
      !S_ISREG(sourceStat.st_mode))
    return NotCopied(out, "File not found - " + UpperText(args[0]));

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
  if (targetExists && stat(target.c_str(), &targetStat) == 0) {
    if (targetStat.st_dev == sourceStat.st_dev && targetStat.st_ino == sourceStat.st_ino)
      return NotCopied(out, "File cannot be copied onto itself");
    if (S_ISDIR(targetStat.st_mode) || (targetStat.st_mode & S_IWUSR) == 0)
      return NotCopied(out, "Access denied");
  }

  std::string dir = HostDirectory(target);
  std::string scratch = (dir == "/" ? std::string() : dir) + "/.skav-copy.tmp";
  FileErrorCode code = CopyHostFile(source.host, scratch, false);
  if (code == kPathNotFound || code == kFileNotFound) return NotCopied(out, "Path not found");
  if (code == kOk) {
    code = HostChangeAllowed(Change::Rename, target);
    if (code == kOk && rename(scratch.c_str(), target.c_str()) != 0) code = kAccessError;
    if (code == kOk) {
      NoteNameMoved(scratch, target);
      CountChange();
    }
  }
  if (code != kOk) {
    if (unlink(scratch.c_str()) == 0) NoteNameRemoved(scratch);
    return NotCopied(out, code == kDiskFull ? "Insufficient disk space" : "File creation error");
  }
  Emit(out, "        1 file(s) copied");
}

}  // namespace skav::platform
