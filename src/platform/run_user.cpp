// SPDX-License-Identifier: GPL-2.0-or-later
// The user a run runs as: a run started as root on a tree that another user owns takes that
// user's identity before it writes anything, so that every file it leaves is that user's.
#include <linux/capability.h>
#include <pwd.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/files_internal.h"
#include "platform/host_calls.h"
#include "platform/paths_internal.h"
#include "platform/platform.h"
#include "platform/state.h"

namespace skav::platform {

namespace {

// The effective user, read once: only BecomeOwnerOf changes it, and it reads it afresh.
struct KnownUser {
  bool known = false;
  uid_t uid = 0;
};

KnownUser& Known() { return OwnState<KnownUser>(StatePart::RunUser); }

std::string UserName(uid_t uid) {
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[4096];
  if (sys::getpwuid(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
    return found->pw_name;
  return "#" + std::to_string(uid);
}

bool HasLeaseCapability() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  return sys::capget(&header, data) == 0 && (data[0].effective & (1u << CAP_LEASE)) != 0;
}

// CAP_LEASE alone, kept across the change of user: the read lease still shows a writer of
// another user's file, as the unit's AmbientCapabilities= grants it.
void KeepOnlyLeaseCapability() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  data[0].permitted = data[0].effective = 1u << CAP_LEASE;
  sys::capset(&header, data);
}

}  // namespace

uid_t EffectiveUser() {
  KnownUser& user = Known();
  if (!user.known) user = {true, sys::geteuid()};
  return user.uid;
}

namespace {

FileErrorCode BecomeOwnerOfCode(std::string_view dosDir, OwnerChange& change) {
  change = OwnerChange{};
  Known() = {};
  if (EffectiveUser() != 0) return kOk;
  HostPath p = ResolvePath(dosDir);
  struct stat st;
  if (p.error != kOk || sys::stat(p.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kOk;
  if (st.st_uid == 0) return kOk;  // root's own tree: nothing to change
  change.user = UserName(st.st_uid);
  change.uid = st.st_uid;
  change.gid = st.st_gid;
  // The supplementary groups go first, then the group, then the user (after which nothing
  // else could be changed).
  bool lease = HasLeaseCapability();
  if (lease) sys::keepCapabilities(true);
  bool switched =
      sys::setgroups(0, nullptr) == 0 && sys::setgid(st.st_gid) == 0 && sys::setuid(st.st_uid) == 0;
  Known() = {};
  if (!switched) return CodeForOpenFile(errno);
  if (lease) {
    KeepOnlyLeaseCapability();
    sys::keepCapabilities(false);
  }
  change.changed = true;
  return kOk;
}

}  // namespace

std::optional<Failure> BecomeOwnerOf(std::string_view dosDir, OwnerChange& change) {
  FileErrorCode code = BecomeOwnerOfCode(dosDir, change);
  return FailureOf(code, "taking the owner of", dosDir);
}

}  // namespace skav::platform
