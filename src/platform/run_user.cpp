// The user a run runs as: a run started as root on a tree that another user owns takes that
// user's identity before it writes anything, so that every file it leaves is that user's.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files_internal.h"
#include "platform/paths_internal.h"
#include "platform/platform.h"

namespace skav::platform {

namespace {

std::string UserName(uid_t uid) {
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
    return found->pw_name;
  return "#" + std::to_string(uid);
}

}  // namespace

FileErrorCode BecomeOwnerOf(std::string_view dosDir, OwnerChange& change) {
  change = OwnerChange{};
  if (geteuid() != 0) return kOk;
  HostPath p = ResolvePath(dosDir);
  struct stat st;
  if (p.error != kOk || stat(p.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kOk;
  if (st.st_uid == 0) return kOk;  // root's own tree: nothing to change
  change.user = UserName(st.st_uid);
  change.uid = st.st_uid;
  change.gid = st.st_gid;
  // The supplementary groups go first, then the group, then the user (after which nothing
  // else could be changed).
  if (setgroups(0, nullptr) != 0 || setgid(st.st_gid) != 0 || setuid(st.st_uid) != 0)
    return CodeForOpenFile(errno);
  change.changed = true;
  return kOk;
}

}  // namespace skav::platform
