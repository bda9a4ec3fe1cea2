// SPDX-License-Identifier: GPL-2.0-or-later
// The names of each directory looked into, kept for the run: read once, then kept current by
// the program's own changes, which reach them as the layer of the table of host calls just over
// the host (every create, rename, link and delete that succeeds tells its directory), and read
// again when anyone else changed the directory.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/commands.h"
#include "platform/host_layers.h"
#include "platform/paths_internal.h"
#include "platform/state.h"

namespace skav::platform {

namespace {

std::string Join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (dir.back() == '/') return dir + std::string(name);
  return dir + "/" + std::string(name);
}

bool HasLowerCase(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool IsDotEntry(std::string_view name) { return name == "." || name == ".."; }

// A valid DOS name with "~" could pass for an alias: no alias may equal one.
bool IsTildeDosName(std::string_view name) {
  return name.find('~') != std::string_view::npos && IsDosName(name);
}

// The spellings with lower-case letters of one upper-case form, in byte order, and whether the
// upper-case form itself is a host name too (it then comes first in byte order).
struct CaseTwins {
  std::vector<std::string> spellings;
  bool upperExists = false;
};

// What one host directory holds beyond the names that are simply their own DOS name, and the
// directory's stamp when it was read. A name without lower-case letters is found by looking for
// its upper-case spelling, so only names with lower-case letters are kept for the
// case-insensitive lookup: a directory of upper-case 8.3 names costs nothing here. The
// program's own changes keep it current (NoteNameAdded/NoteNameRemoved); any other change to
// the directory changes its modification or status-change time, and it is read again.
struct DirectoryNames {
  dev_t device = 0;
  ino_t inode = 0;
  struct timespec modified {};
  struct timespec changed {};
  // The modification time as the names were last read, which the program's own changes leave:
  // a file's status change up to then can be its arrival under its name there.
  struct timespec readModified {};
  std::unordered_map<std::string, CaseTwins> lowerCase;  // by upper-case form
  AliasTable aliases;
  // Every entry as read ("." and ".." among them), so that DIR needs no second read, and the
  // program's own changes since: names it added, and names it removed (never in both).
  std::vector<std::string> entries;
  std::vector<unsigned char> types;  // each entry's d_type as the directory gave it
  std::vector<bool> ownDosName;      // each entry: its own DOS name, in upper case (or . and ..)
  std::unordered_set<std::string> added;
  std::unordered_set<std::string> removed;
  uint64_t removedLengths = 0;  // bit n: a removed name has n characters (63: 63 or more)
  // The program's own change since the stamp: the directory is stamped anew when it is next
  // looked at, not after every change (see StillCurrent).
  bool ownChangePending = false;
  struct timespec ownChangeDone {};  // the real clock just after the latest own change
  // Stamped anew right after each own change instead: a directory whose time after such a
  // change was later than the change (another process at work in it, or a file server whose
  // clock runs ahead), where waiting for the next look would read it again every time.
  bool restampAtOnce = false;
};

uint64_t LengthBit(const std::string& name) { return uint64_t{1} << std::min<size_t>(name.size(), 63); }

// A name of `entries` that the program removed or added again since the read (the added ones
// are listed from `added`).
bool ChangedSinceRead(const DirectoryNames& names, const std::string& name) {
  if ((names.removedLengths & LengthBit(name)) && names.removed.count(name)) return true;
  return !names.added.empty() && names.added.count(name) > 0;
}


// The cache: the names of every directory looked into, by host directory.
struct DirectoryNamesCache {
  std::unordered_map<std::string, DirectoryNames> byDirectory;
};

DirectoryNamesCache& Cache() { return OwnState<DirectoryNamesCache>(StatePart::Names); }

std::string DirectoryKey(const std::string& dir) { return dir.empty() ? std::string(".") : dir; }

void Stamp(DirectoryNames& names, const struct stat& st) {
  names.device = st.st_dev;
  names.inode = st.st_ino;
  names.modified = st.st_mtim;
  names.changed = st.st_ctim;
}

bool SameStamp(const DirectoryNames& names, const struct stat& st) {
  return names.device == st.st_dev && names.inode == st.st_ino &&
         names.modified.tv_sec == st.st_mtim.tv_sec &&
         names.modified.tv_nsec == st.st_mtim.tv_nsec &&
         names.changed.tv_sec == st.st_ctim.tv_sec && names.changed.tv_nsec == st.st_ctim.tv_nsec;
}

bool NotLater(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec <= b.tv_nsec);
}

// True when the remembered names are still the directory's (`st`, just taken). After the
// program's own changes the stamp has moved; it is taken as theirs when the directory has not
// changed since the latest of them finished (the kernel stamps a change with a clock that never
// runs ahead of the real one), and restamped. A later change by anyone else has a later time,
// and the directory is read again. This costs one look per directory looked at, where a restamp
// after each change cost one per change.
bool StillCurrent(DirectoryNames& names, const struct stat& st) {
  if (SameStamp(names, st)) return true;
  if (!names.ownChangePending || names.device != st.st_dev || names.inode != st.st_ino ||
      !NotLater(st.st_mtim, names.ownChangeDone) || !NotLater(st.st_ctim, names.ownChangeDone))
    return false;
  Stamp(names, st);
  names.ownChangePending = false;
  return true;
}

// A valid DOS name is its own DOS name unless a spelling before it in byte order has the same
// upper-case form (the one that lookup picks keeps it); every other name needs an alias, hidden
// names aside.
bool NeedsAlias(const DirectoryNames& names, const std::string& name) {
  if (IsDotEntry(name) || IsHiddenHostName(name)) return false;
  if (!IsDosName(name)) return true;
  if (!HasLowerCase(name)) return false;
  auto it = names.lowerCase.find(UpperText(name));
  if (it == names.lowerCase.end() || it->second.spellings.empty()) return false;
  return it->second.upperExists || it->second.spellings.front() != name;
}

std::string DosNameFor(const DirectoryNames& names, const std::string& name) {
  if (IsDotEntry(name)) return name;
  if (IsHiddenHostName(name)) return {};
  if (!NeedsAlias(names, name)) return UpperText(name);
  const std::string* alias = AliasOf(names.aliases, name);
  return alias ? *alias : std::string();
}

// Reads the names of host directory `key`, stamped `st`. The aliases handed out before in this
// run (`previous`) stay with their names; the other names get theirs in byte order of their
// host names. `aliasOf` receives for each entry the alias it was given here (nullptr: none, or
// to be looked up).
bool ReadNames(const std::string& key, const struct stat& st, const DirectoryNames* previous,
               DirectoryNames& names, std::vector<const std::string*>& aliasOf) {
  DIR* d = sys::opendir(key.c_str());
  if (!d) return false;
  Stamp(names, st);  // taken before reading: a change while reading shows next time
  names.readModified = st.st_mtim;
  std::vector<std::string>& all = names.entries;
  while (struct dirent* e = sys::readdir(d)) {
    all.emplace_back(e->d_name);
    names.types.push_back(e->d_type);
  }
  sys::closedir(d);
  aliasOf.assign(all.size(), nullptr);
  // The names that need an alias, each with its place in `all` (kNoPlace for a case twin,
  // which is looked up later).
  constexpr size_t kNoPlace = SIZE_MAX;
  std::vector<std::pair<const std::string*, size_t>> needing;
  names.ownDosName.assign(all.size(), true);
  for (const std::string& name : all) {
    if (IsDotEntry(name)) continue;
    size_t place = static_cast<size_t>(&name - all.data());
    bool lowerCase = HasLowerCase(name);
    bool dosName = IsDosName(name);
    names.ownDosName[place] = dosName && !lowerCase;
    if (lowerCase) names.lowerCase[UpperText(name)].spellings.push_back(name);
    if (dosName && name.find('~') != std::string::npos)  // as IsTildeDosName
      names.aliases.realNames.insert(UpperText(name));
    if (!dosName && !IsHiddenHostName(name)) needing.emplace_back(&name, place);
  }
  if (!names.lowerCase.empty()) {
    for (const std::string& name : all) {
      if (HasLowerCase(name)) continue;
      auto it = names.lowerCase.find(name);
      if (it != names.lowerCase.end()) it->second.upperExists = true;
    }
  }
  for (auto& [upper, twins] : names.lowerCase) {
    std::sort(twins.spellings.begin(), twins.spellings.end());
    if (!IsDosName(upper)) continue;
    for (size_t i = twins.upperExists ? 0 : 1; i < twins.spellings.size(); ++i)
      needing.emplace_back(&twins.spellings[i], kNoPlace);
  }
  std::sort(needing.begin(), needing.end(),
            [](const auto& a, const auto& b) { return *a.first < *b.first; });
  names.aliases.aliasOf.reserve(needing.size());
  names.aliases.byAlias.reserve(needing.size());
  std::vector<const std::string*> given(needing.size());
  if (previous && !previous->aliases.aliasOf.empty())
    for (size_t i = 0; i < needing.size(); ++i)
      if (const std::string* alias = AliasOf(previous->aliases, *needing[i].first))
        given[i] = KeepAlias(names.aliases, *needing[i].first, *alias);
  for (size_t i = 0; i < needing.size(); ++i) {
    if (!given[i]) given[i] = GiveAlias(names.aliases, *needing[i].first);
    if (needing[i].second != kNoPlace) aliasOf[needing[i].second] = given[i];
  }
  return true;
}

DirectoryNames* Reread(const std::string& key, const struct stat& st,
                       std::vector<const std::string*>& aliasOf) {
  auto it = Cache().byDirectory.find(key);
  const DirectoryNames* previous = it == Cache().byDirectory.end() ? nullptr : &it->second;
  if (previous && (previous->device != st.st_dev || previous->inode != st.st_ino))
    previous = nullptr;  // another directory now: its names start afresh
  DirectoryNames names;
  if (!ReadNames(key, st, previous, names, aliasOf)) return nullptr;
  names.restampAtOnce = previous && (previous->restampAtOnce || previous->ownChangePending);
  return &(Cache().byDirectory[key] = std::move(names));
}

bool StatDirectory(const std::string& key, struct stat& st) {
  // A directory is followed through a link, as every directory is.
  if (sys::fstatat(AT_FDCWD, key.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode)) return true;
  Cache().byDirectory.erase(key);
  return false;
}

const DirectoryNames* NamesOf(const std::string& dir) {
  std::string key = DirectoryKey(dir);
  struct stat st;
  if (!StatDirectory(key, st)) return nullptr;
  auto it = Cache().byDirectory.find(key);
  if (it != Cache().byDirectory.end() && StillCurrent(it->second, st)) return &it->second;
  std::vector<const std::string*> aliasOf;
  return Reread(key, st, aliasOf);
}

// A name the program added to directory `key`: the names whose DOS name it may change (its
// case twins, and the holder of an alias that it is the real name of) get aliases as needed.
void AddName(DirectoryNames& names, const std::string& key, const std::string& name) {
  if (IsDotEntry(name)) return;
  names.removed.erase(name);
  names.added.insert(name);
  std::string upper = UpperText(name);
  std::vector<std::string> affected = {name};
  if (IsTildeDosName(name)) {
    std::string holder = AddRealName(names.aliases, upper);
    if (!holder.empty()) affected.push_back(holder);
  }
  CaseTwins* twins = nullptr;
  if (HasLowerCase(name)) {
    auto [it, fresh] = names.lowerCase.try_emplace(upper);
    twins = &it->second;
    struct stat st;
    if (fresh) twins->upperExists = sys::lstat(Join(key, upper).c_str(), &st) == 0;
    auto at = std::lower_bound(twins->spellings.begin(), twins->spellings.end(), name);
    if (at == twins->spellings.end() || *at != name) twins->spellings.insert(at, name);
  } else if (auto it = names.lowerCase.find(upper); it != names.lowerCase.end()) {
    twins = &it->second;
    twins->upperExists = true;
  }
  if (twins && IsDosName(upper))
    affected.insert(affected.end(), twins->spellings.begin(), twins->spellings.end());
  for (const std::string& n : affected)
    if (NeedsAlias(names, n) && !AliasOf(names.aliases, n)) GiveAlias(names.aliases, n);
}

void RemoveName(DirectoryNames& names, const std::string& name) {
  if (IsDotEntry(name)) return;
  names.added.erase(name);
  names.removed.insert(name);
  names.removedLengths |= LengthBit(name);
  std::string upper = UpperText(name);
  DropAlias(names.aliases, name);
  bool spellingLeft = false;  // another host name with the same upper-case form
  auto it = names.lowerCase.find(upper);
  if (it != names.lowerCase.end()) {
    CaseTwins& twins = it->second;
    if (HasLowerCase(name)) {
      auto at = std::lower_bound(twins.spellings.begin(), twins.spellings.end(), name);
      if (at != twins.spellings.end() && *at == name) twins.spellings.erase(at);
    } else {
      twins.upperExists = false;
    }
    spellingLeft = twins.upperExists || !twins.spellings.empty();
    if (twins.spellings.empty()) names.lowerCase.erase(it);
  }
  if (IsTildeDosName(name) && !spellingLeft) RemoveRealName(names.aliases, upper);
}

// Keeps the remembered names of a host directory current after the program's own change; the
// directory is stamped anew when it is next looked at, or at once (restampAtOnce).
void NoteName(const std::string& hostPath, bool added, bool restamp) {
  ForgetLook();  // a look kept from before a change is no look at what is there now
  std::string key = DirectoryKey(HostDirectory(hostPath));
  auto it = Cache().byDirectory.find(key);
  if (it == Cache().byDirectory.end()) return;
  if (added)
    AddName(it->second, key, HostName(hostPath));
  else
    RemoveName(it->second, HostName(hostPath));
  if (!restamp) return;
  if (!it->second.restampAtOnce) {
    it->second.ownChangePending = true;
    sys::clockGettime(CLOCK_REALTIME, &it->second.ownChangeDone);
    return;
  }
  struct stat st;
  if (sys::fstatat(AT_FDCWD, it->first.c_str(), &st, 0) != 0 || st.st_ino != it->second.inode)
    Cache().byDirectory.erase(it);
  else
    Stamp(it->second, st);
}


void NoteNameAdded(const std::string& hostPath) { NoteName(hostPath, true, true); }
void NoteNameRemoved(const std::string& hostPath) { NoteName(hostPath, false, true); }
void NoteNameMoved(const std::string& from, const std::string& to) {
  bool sameDirectory = HostDirectory(from) == HostDirectory(to);
  NoteName(from, false, !sameDirectory);
  NoteName(to, true, true);
}

using C = const HostCalls&;

int Openat(C c, int dirfd, const char* path, int flags, mode_t mode) {
  int fd = c.below->openat(*c.below, dirfd, path, flags, mode);
  if (fd >= 0 && (flags & O_CREAT) && dirfd == AT_FDCWD) NoteNameAdded(path);
  return fd;
}

int Unlink(C c, const char* path) {
  int done = c.below->unlink(*c.below, path);
  if (done == 0) NoteNameRemoved(path);
  return done;
}

int Rename(C c, const char* from, const char* to) {
  int done = c.below->rename(*c.below, from, to);
  if (done == 0) NoteNameMoved(from, to);
  return done;
}

int RenameNoReplace(C c, const char* from, const char* to) {
  int done = c.below->renameNoReplace(*c.below, from, to);
  if (done == 0) NoteNameMoved(from, to);
  return done;
}

int Link(C c, const char* from, const char* to) {
  int done = c.below->link(*c.below, from, to);
  if (done == 0) NoteNameAdded(to);
  return done;
}

}  // namespace

HostCalls NamesLayer(const HostCalls& below) {
  Cache() = DirectoryNamesCache{};
  HostCalls layer = PassingOn(below, &Cache());
  layer.openat = Openat;
  layer.unlink = Unlink;
  layer.rename = Rename;
  layer.renameNoReplace = RenameNoReplace;
  layer.link = Link;
  return layer;
}

std::string FindAmongNames(const std::string& dir, const std::string& upper, bool& viaAlias,
                           bool& readable) {
  viaAlias = false;
  const DirectoryNames* names = NamesOf(dir);
  readable = names != nullptr;
  if (!names) return {};
  auto twins = names->lowerCase.find(upper);
  if (twins != names->lowerCase.end() && !twins->second.spellings.empty())
    return twins->second.spellings.front();
  if (const std::string* owner = NameWithAlias(names->aliases, upper)) {
    viaAlias = true;
    return *owner;
  }
  return {};
}

namespace {

// One entry for DIR when its DOS name matches; `alias`: the one it was just given, if any.
bool OwnDosName(const std::string& name) {
  return IsDotEntry(name) || (!HasLowerCase(name) && IsDosName(name));
}

// `own`: whether the entry is its own DOS name (OwnDosName), known from the reading.
void ListEntry(const DirectoryNames& names, const std::string& name, bool own,
               const std::string* alias, const std::string& compiledPattern,
               std::vector<DosEntry>& entries, std::vector<std::string>* unnamed) {
  if (own) {
    // Its own DOS name: by far the most common entry, worth its short way.
    if (MatchesCompiled(name, compiledPattern)) entries.push_back(DosEntry{name, name});
    return;
  }
  std::string dosName = alias ? *alias : DosNameFor(names, name);
  if (dosName.empty() && unnamed) unnamed->push_back(name);
  if (dosName.empty() || !MatchesCompiled(dosName, compiledPattern)) return;
  entries.push_back(DosEntry{name, std::move(dosName)});
}

}  // namespace

bool ReadDosEntries(const std::string& dir, const std::string& compiledPattern,
                    std::vector<DosEntry>& entries, std::vector<std::string>* unnamed) {
  std::string key = DirectoryKey(dir);
  struct stat st;
  if (!StatDirectory(key, st)) return false;
  entries.clear();
  auto known = Cache().byDirectory.find(key);
  if (known != Cache().byDirectory.end() && StillCurrent(known->second, st)) {
    // Unchanged since it was read, but for the program's own changes: no second read.
    const DirectoryNames& names = known->second;
    for (size_t i = 0; i < names.entries.size(); ++i)
      if (!ChangedSinceRead(names, names.entries[i]))
        ListEntry(names, names.entries[i], names.ownDosName[i], nullptr, compiledPattern,
                  entries, unnamed);
    for (const std::string& name : names.added)
      ListEntry(names, name, OwnDosName(name), nullptr, compiledPattern, entries, unnamed);
    return true;
  }
  std::vector<const std::string*> aliasOf;
  const DirectoryNames* names = Reread(key, st, aliasOf);
  if (!names) return false;
  for (size_t i = 0; i < names->entries.size(); ++i)
    ListEntry(*names, names->entries[i], names->ownDosName[i], aliasOf[i], compiledPattern,
              entries, unnamed);
  return true;
}

bool ReadTypedEntries(const std::string& dir, std::vector<TypedEntry>& entries) {
  std::string key = DirectoryKey(dir);
  struct stat st;
  if (!StatDirectory(key, st)) return false;
  entries.clear();
  auto known = Cache().byDirectory.find(key);
  const DirectoryNames* names = nullptr;
  if (known != Cache().byDirectory.end() && StillCurrent(known->second, st)) {
    names = &known->second;
  } else {
    std::vector<const std::string*> aliasOf;
    names = Reread(key, st, aliasOf);
    if (!names) return false;
  }
  entries.reserve(names->entries.size() + names->added.size());
  for (size_t i = 0; i < names->entries.size(); ++i)
    if (!ChangedSinceRead(*names, names->entries[i]))
      entries.push_back({names->entries[i], names->types[i], names->ownDosName[i]});
  for (const std::string& name : names->added)
    entries.push_back({name, DT_UNKNOWN, OwnDosName(name)});
  return true;
}

std::string DosNameIn(const std::string& dir, const std::string& name) {
  const DirectoryNames* names = NamesOf(dir);
  return names ? DosNameFor(*names, name) : std::string();
}

void WatchDirectory(std::string_view dosDirectory) {
  if (dosDirectory.empty()) {
    NamesOf(".");
    return;
  }
  HostPath p = ResolvePath(dosDirectory);
  if (p.error == kOk && p.exists) NamesOf(p.host);
}

bool DirectoryReadTime(const std::string& hostDir, struct timespec& modified) {
  std::string key = DirectoryKey(hostDir);
  auto it = Cache().byDirectory.find(key);
  if (it != Cache().byDirectory.end()) {
    modified = it->second.readModified;
    return true;
  }
  struct stat st;
  // The key is a directory; one reached through a link is followed on purpose (sysops link
  // directories), and only its time is read: nothing is opened, so a FIFO is never touched.
  if (sys::stat(key.c_str(), &st) != 0) return false;
  modified = st.st_mtim;
  return true;
}

namespace {

// The alias table of the directory that holds the file `dosPath` reaches through an alias, and
// the file's host name; nullptr when the path reaches no file by an alias.
AliasTable* AliasTableOf(std::string_view dosPath, std::string& name) {
  HostPath p = ResolvePath(dosPath);
  if (p.error != kOk || p.alias.empty()) return nullptr;
  auto it = Cache().byDirectory.find(DirectoryKey(HostDirectory(p.host)));
  if (it == Cache().byDirectory.end()) return nullptr;
  name = HostName(p.host);
  return &it->second.aliases;
}

}  // namespace

bool TakeAlias(std::string_view dosPath, const std::string& alias) {
  std::string name;
  AliasTable* table = AliasTableOf(dosPath, name);
  if (!table || !IsAliasOf(name, alias)) return false;
  const std::string* old = AliasOf(*table, name);
  if (old && *old == alias) return true;
  std::string before = old ? *old : std::string();
  DropAlias(*table, name);
  if (KeepAlias(*table, name, alias)) return true;
  if (!before.empty()) KeepAlias(*table, name, before);  // just freed: it is still there
  return false;
}

std::string TakeFreshAlias(std::string_view dosPath, const std::unordered_set<std::string>& held) {
  std::string name;
  AliasTable* table = AliasTableOf(dosPath, name);
  if (!table) return {};
  const std::string* old = AliasOf(*table, name);
  std::string before = old ? *old : std::string();
  DropAlias(*table, name);
  if (const std::string* fresh = GiveAliasBeside(*table, name, held, before)) return *fresh;
  if (!before.empty()) KeepAlias(*table, name, before);
  return {};
}

}  // namespace skav::platform
