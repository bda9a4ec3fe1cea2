// SPDX-License-Identifier: GPL-2.0-or-later
// The change counter over the table of host calls: the fault rule of the tests and the crash
// counter of SKAV_CRASH_AT, which see every change any file operation makes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <set>
#include <unordered_map>

#include "platform/files_internal.h"
#include "platform/host_layers.h"
#include "platform/paths_internal.h"
#include "platform/state.h"
#include "platform/testing.h"
#include "platform/terminal.h"

namespace skav::platform {

namespace {

using C = const HostCalls&;

// What the layer keeps: the host path of every descriptor open for writing, so that a write is
// a change to its file; the fault rule of the tests and the code of the last change it refused;
// and what the run changed and has not synced since: the files written (by their latest names)
// and the directories whose names changed.
struct ChangeState {
  std::unordered_map<int, std::string> writing;
  std::optional<FaultRule> fault;  // cleared once it has refused its change
  FileErrorCode injected = kOk;
  std::set<std::string> unsyncedFiles;
  std::set<std::string> unsyncedDirectories;
};

ChangeState& Changes() { return OwnState<ChangeState>(StatePart::Changes); }

// A host path as an absolute path without a trailing "/", so that a relative and an absolute
// path to the same file compare equal.
std::string Absolute(std::string_view path) {
  std::string result(path);
  if (!result.starts_with('/')) {
    char buffer[4096];
    if (sys::getcwd(buffer, sizeof buffer) == nullptr) return result;
    result = std::string(buffer) + "/" + result;
  }
  while (result.size() > 1 && result.back() == '/') result.pop_back();
  return result;
}

// The rule's path names `hostPath`: the file itself, or the directory it lies in.
bool RuleNames(const FaultRule& rule, std::string_view hostPath) {
  if (rule.path.empty()) return true;
  HostPath named = ResolvePath(rule.path);
  if (named.error != kOk) return false;
  std::string target = Absolute(named.host);
  std::string path = Absolute(hostPath);
  bool directory = rule.path.back() == '\\' || rule.path.back() == '/';
  if (!directory) return path == target;
  return path.size() > target.size() && path.starts_with(target) &&
         (target == "/" || path[target.size()] == '/');
}

// False (errno set) when the fault rule refuses this change.
bool Allowed(Change change, std::string_view hostPath) {
  ChangeState& state = Changes();
  std::optional<FaultRule>& fault = state.fault;
  if (!fault || fault->change != change || !RuleNames(*fault, hostPath)) return true;
  if (--fault->nth > 0) return true;
  state.injected = fault->code;
  fault.reset();
  errno = kInjectedErrno;
  return false;
}

bool AllowedWrite(int fd) {
  ChangeState& state = Changes();
  if (!state.fault) return true;
  auto it = state.writing.find(fd);
  return it == state.writing.end() || Allowed(Change::Write, it->second);
}

// As if killed: no clean-up of files or logs, only the terminal is put back.
[[noreturn]] void Die() {
  FlushOutput();
  RestoreTerminal();
  _exit(137);
}

// A change or a sync made: the power goes right after the one numbered SKAV_POWER_CUT_AT.
void CutPoint() {
  if (host.settings.powerCutAt > 0 && ++host.cutPoints == host.settings.powerCutAt) {
    CutPower();
    Die();
  }
}

// Counts a change made; dies right after the one numbered SKAV_CRASH_AT.
template <typename Result>
Result Counted(Result result) {
  if (result < 0) return result;
  ++host.changes;
  if (host.settings.crashAt > 0 && host.changes == host.settings.crashAt) Die();
  CutPoint();
  return result;
}

int Fsync(C c, int fd) {
  int done = c.below->fsync(*c.below, fd);
  CutPoint();
  return done;
}

int Fdatasync(C c, int fd) {
  int done = c.below->fdatasync(*c.below, fd);
  CutPoint();
  return done;
}

int Syncfs(C c, int fd) {
  int done = c.below->syncfs(*c.below, fd);
  CutPoint();
  return done;
}

// SKAV_SYNC=0: a sync reaches nothing.
int NoSync(C, int) { return 0; }

bool ForWriting(int flags) { return (flags & O_ACCMODE) != O_RDONLY; }

void NameChanged(const std::string& path) {
  Changes().unsyncedDirectories.insert(HostDirectory(path));
}

void Written(int fd) {
  ChangeState& state = Changes();
  auto it = state.writing.find(fd);
  if (it != state.writing.end()) state.unsyncedFiles.insert(it->second);
}

int Openat(C c, int dirfd, const char* path, int flags, mode_t mode) {
  ChangeState& state = Changes();
  bool creates = (flags & O_CREAT) != 0;
  if (creates && !Allowed(Change::Create, path)) return -1;
  int fd = c.below->openat(*c.below, dirfd, path, flags, mode);
  if (fd >= 0 && ForWriting(flags) && dirfd == AT_FDCWD) state.writing[fd] = path;
  if (fd >= 0 && creates) {
    NameChanged(path);
    state.unsyncedFiles.insert(path);
  }
  return creates ? Counted(fd) : fd;
}

int Close(C c, int fd) {
  ChangeState& state = Changes();
  if (!state.writing.empty()) state.writing.erase(fd);
  return c.below->close(*c.below, fd);
}

bool Tracked(int fd) { return Changes().writing.count(fd) > 0; }

ssize_t Write(C c, int fd, const void* data, size_t size) {
  if (!Tracked(fd)) return c.below->write(*c.below, fd, data, size);
  if (!AllowedWrite(fd)) return -1;
  Written(fd);
  return Counted(c.below->write(*c.below, fd, data, size));
}

int Ftruncate(C c, int fd, off_t length) {
  if (!AllowedWrite(fd)) return -1;
  Written(fd);
  return Counted(c.below->ftruncate(*c.below, fd, length));
}

ssize_t CopyFileRange(C c, int in, off_t* inOffset, int out, size_t size) {
  if (!AllowedWrite(out)) return -1;
  Written(out);
  ssize_t n = c.below->copyFileRange(*c.below, in, inOffset, out, size);
  return n > 0 ? Counted(n) : n;  // the copy's end writes nothing
}

int Unlink(C c, const char* path) {
  if (!Allowed(Change::Delete, path)) return -1;
  int done = c.below->unlink(*c.below, path);
  if (done == 0) {
    NameChanged(path);
    Changes().unsyncedFiles.erase(path);
  }
  return Counted(done);
}

// A written file keeps its place among the unsynced ones under its new name.
void Moved(const char* from, const char* to) {
  NameChanged(from);
  NameChanged(to);
  ChangeState& state = Changes();
  if (state.unsyncedFiles.erase(from) > 0) state.unsyncedFiles.insert(to);
}

int Rename(C c, const char* from, const char* to) {
  if (!Allowed(Change::Rename, to)) return -1;
  int done = c.below->rename(*c.below, from, to);
  if (done == 0) Moved(from, to);
  return Counted(done);
}

int RenameNoReplace(C c, const char* from, const char* to) {
  if (!Allowed(Change::Rename, to)) return -1;
  int done = c.below->renameNoReplace(*c.below, from, to);
  if (done == 0) Moved(from, to);
  return Counted(done);
}

int Link(C c, const char* from, const char* to) {
  if (!Allowed(Change::Rename, to)) return -1;
  int done = c.below->link(*c.below, from, to);
  if (done == 0) NameChanged(to);
  return Counted(done);
}

}  // namespace

HostCalls ChangeLayer(const HostCalls& below) {
  // A new stack starts the tracking afresh; a fault rule set before it still waits.
  ChangeState& state = Changes();
  std::optional<FaultRule> fault = std::move(state.fault);
  state = ChangeState{};
  state.fault = std::move(fault);
  HostCalls layer = PassingOn(below, &state);
  layer.openat = Openat;
  layer.close = Close;
  layer.write = Write;
  layer.ftruncate = Ftruncate;
  layer.copyFileRange = CopyFileRange;
  layer.unlink = Unlink;
  layer.rename = Rename;
  layer.renameNoReplace = RenameNoReplace;
  layer.link = Link;
  if (host.settings.powerCutAt > 0) {
    layer.fsync = Fsync;
    layer.fdatasync = Fdatasync;
    layer.syncfs = Syncfs;
  }
  if (host.settings.syncsOff) layer.fsync = layer.fdatasync = layer.syncfs = NoSync;
  return layer;
}

FileErrorCode InjectedCode() { return Changes().injected; }

void SetFaultRule(const FaultRule& rule) { Changes().fault = rule; }
void ClearFaultRule() { Changes().fault.reset(); }
bool FaultRuleWaiting() { return Changes().fault.has_value(); }

std::optional<Failure> SyncChanges() {
  ChangeState& state = Changes();
  std::set<std::string> places = std::move(state.unsyncedDirectories);
  for (const std::string& file : state.unsyncedFiles) places.insert(HostDirectory(file));
  state.unsyncedFiles.clear();
  state.unsyncedDirectories.clear();
  // One sync of each file system the run changed: its files' bytes and its directories' names
  // at once, however many there are.
  std::set<dev_t> synced;
  for (const std::string& place : places) {
    struct stat st;
    // A directory reached through a link is followed on purpose: its file system is the one to
    // sync. Only its device is read; nothing is opened, so a FIFO of that name is never touched.
    if (sys::stat(place.c_str(), &st) != 0 || !synced.insert(st.st_dev).second) continue;
    if (FileErrorCode code = SyncFileSystem(place)) return Failure{code, "syncing", place};
  }
  return {};
}

bool WriteEachChange() {
  // A dry run shows each line as it is written, in its place among the screen's lines.
  return host.settings.crashAt > 0 || host.settings.powerCutAt > 0 || host.settings.dryRun ||
         (Changes().fault && Changes().fault->change == Change::Write);
}

}  // namespace skav::platform
