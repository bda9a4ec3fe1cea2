// DOS paths on the host: drive letters mapped by SKAV_DRIVE_x, \ and / as separators, the
// current drive, and a case-insensitive lookup of every component.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/commands.h"
#include "platform/paths_internal.h"
#include "platform/platform.h"

namespace skav::platform {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::vector<std::string> SplitComponents(std::string_view path) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : path) {
    if (IsSeparator(c)) {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

std::string Canonical(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved)) return resolved;
  return path;
}

std::string WorkingDirectory() {
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd)) return cwd;
  return ".";
}

bool Holds(const std::string& root, const std::string& dir) {
  if (root == "/") return true;
  return dir == root || (dir.size() > root.size() && dir.compare(0, root.size(), root) == 0 &&
                         dir[root.size()] == '/');
}

// The mapped drive whose root holds the working directory, the longest root winning; -1 if none.
int CurrentDriveIndex() {
  std::string cwd = WorkingDirectory();
  int best = -1;
  size_t bestLength = 0;
  for (int i = 0; i < 26; ++i) {
    const std::string& root = host.settings.driveRoot[i];
    if (root.empty()) continue;
    std::string canonical = Canonical(root);
    if (Holds(canonical, cwd) && (best < 0 || canonical.size() > bestLength)) {
      best = i;
      bestLength = canonical.size();
    }
  }
  return best;
}

std::string DriveRoot(int index) {
  const std::string& root = host.settings.driveRoot[index];
  return root.empty() ? std::string("/") : root;
}

std::string Join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (dir.back() == '/') return dir + std::string(name);
  return dir + "/" + std::string(name);
}

}  // namespace

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  return true;
}

namespace {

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

std::unordered_map<std::string, DirectoryNames> directoryNames;

// DOS directory parts already resolved in this run: host directory by drive base and components.
std::unordered_map<std::string, std::string> resolvedDirectories;

// The same, by the very text of a path's directory part ("C:\\BBS\\HOLD\\"), for a path that
// starts at a drive's root: the short way for the paths a pass spells again and again.
std::unordered_map<std::string, std::string> directoriesByText;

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
  DIR* d = opendir(key.c_str());
  if (!d) return false;
  Stamp(names, st);  // taken before reading: a change while reading shows next time
  names.readModified = st.st_mtim;
  std::vector<std::string>& all = names.entries;
  while (struct dirent* e = readdir(d)) {
    all.emplace_back(e->d_name);
    names.types.push_back(e->d_type);
  }
  closedir(d);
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
  auto it = directoryNames.find(key);
  const DirectoryNames* previous = it == directoryNames.end() ? nullptr : &it->second;
  if (previous && (previous->device != st.st_dev || previous->inode != st.st_ino))
    previous = nullptr;  // another directory now: its names start afresh
  DirectoryNames names;
  if (!ReadNames(key, st, previous, names, aliasOf)) return nullptr;
  names.restampAtOnce = previous && (previous->restampAtOnce || previous->ownChangePending);
  return &(directoryNames[key] = std::move(names));
}

bool StatDirectory(const std::string& key, struct stat& st) {
  // A directory is followed through a link, as every directory is.
  if (fstatat(AT_FDCWD, key.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode)) return true;
  directoryNames.erase(key);
  return false;
}

const DirectoryNames* NamesOf(const std::string& dir) {
  std::string key = DirectoryKey(dir);
  struct stat st;
  if (!StatDirectory(key, st)) return nullptr;
  auto it = directoryNames.find(key);
  if (it != directoryNames.end() && StillCurrent(it->second, st)) return &it->second;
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
    if (fresh) twins->upperExists = lstat(Join(key, upper).c_str(), &st) == 0;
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
  std::string key = DirectoryKey(HostDirectory(hostPath));
  auto it = directoryNames.find(key);
  if (it == directoryNames.end()) return;
  if (added)
    AddName(it->second, key, HostName(hostPath));
  else
    RemoveName(it->second, HostName(hostPath));
  if (!restamp) return;
  if (!it->second.restampAtOnce) {
    it->second.ownChangePending = true;
    clock_gettime(CLOCK_REALTIME, &it->second.ownChangeDone);
    return;
  }
  struct stat st;
  if (fstatat(AT_FDCWD, it->first.c_str(), &st, 0) != 0 || st.st_ino != it->second.inode)
    directoryNames.erase(it);
  else
    Stamp(it->second, st);
}

}  // namespace

void NoteNameAdded(const std::string& hostPath) { NoteName(hostPath, true, true); }
void NoteNameRemoved(const std::string& hostPath) { NoteName(hostPath, false, true); }
void NoteNameMoved(const std::string& from, const std::string& to) {
  bool sameDirectory = HostDirectory(from) == HostDirectory(to);
  NoteName(from, false, !sameDirectory);
  NoteName(to, true, true);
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
  auto it = directoryNames.find(key);
  if (it != directoryNames.end()) {
    modified = it->second.readModified;
    return true;
  }
  struct stat st;
  if (fstatat(AT_FDCWD, key.c_str(), &st, 0) != 0) return false;
  modified = st.st_mtim;
  return true;
}

void ForgetDirectoryNames() {
  directoryNames.clear();
  resolvedDirectories.clear();
  directoriesByText.clear();
}

std::string LookUpComponent(const std::string& dir, std::string_view name, bool& exists,
                            bool& viaAlias, LastComponent* last) {
  viaAlias = false;
  LastComponent here;
  LastComponent& seen = last ? *last : here;
  seen.known = true;
  exists = lstat(Join(dir, name).c_str(), &seen.st) == 0;
  if (exists) return std::string(name);
  seen.err = errno;
  // The upper-case spelling comes first in byte order of all spellings of a name.
  std::string upper = UpperText(name);
  if (upper != name && lstat(Join(dir, upper).c_str(), &seen.st) == 0) {
    exists = true;
    return upper;
  }
  seen.known = false;  // from here on, found among the names or not at all
  const DirectoryNames* names = NamesOf(dir);
  if (!names) {
    seen.known = true;
    return std::string(name);
  }
  auto twins = names->lowerCase.find(upper);
  if (twins != names->lowerCase.end() && !twins->second.spellings.empty()) {
    exists = true;
    return twins->second.spellings.front();
  }
  if (const std::string* owner = NameWithAlias(names->aliases, upper)) {
    exists = true;
    viaAlias = true;
    return *owner;
  }
  seen.known = true;  // nothing there: the host path is the name as given, lstat's errno kept
  return std::string(name);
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
  auto known = directoryNames.find(key);
  if (known != directoryNames.end() && StillCurrent(known->second, st)) {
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
  auto known = directoryNames.find(key);
  const DirectoryNames* names = nullptr;
  if (known != directoryNames.end() && StillCurrent(known->second, st)) {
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

std::string HostWorkingDirectory() { return WorkingDirectory(); }

char CurrentDrive() {
  int index = CurrentDriveIndex();
  return static_cast<char>('A' + (index < 0 ? 2 : index));
}

HostPath ResolvePath(std::string_view dos) {
  LastComponent last;
  return ResolvePath(dos, last);
}

namespace {

// The directory part of `dos` as a key of directoriesByText, empty when the path has none that
// can be one: it must start at a drive's root and end in a plain file name.
std::string_view DirectoryText(std::string_view dos) {
  if (dos.size() < 4 || dos[1] != ':' || !IsSeparator(dos[2])) return {};
  size_t separator = dos.find_last_of("\\/");
  std::string_view name = dos.substr(separator + 1);
  if (name.empty() || name == "." || name == ".." || name.size() > NAME_MAX) return {};
  return dos.substr(0, separator + 1);
}

// The last component looked up in a directory resolved before by the same text.
bool ResolveInKnownDirectory(std::string_view dos, LastComponent& last, HostPath& result) {
  std::string_view text = DirectoryText(dos);
  if (text.empty()) return false;
  auto known = directoriesByText.find(std::string(text));
  if (known == directoriesByText.end()) return false;
  std::string_view name = dos.substr(text.size());
  bool exists = false, viaAlias = false;
  const std::string& dir = known->second;
  result.host = Join(dir, LookUpComponent(dir, name, exists, viaAlias, &last));
  if (viaAlias) result.alias = UpperText(name);
  result.exists = exists;
  return true;
}

}  // namespace

HostPath ResolvePath(std::string_view dos, LastComponent& last) {
  last = LastComponent{};
  HostPath result;
  if (dos.empty()) {
    result.error = kBadFileName;
    return result;
  }
  if (dos.find('\0') != std::string_view::npos) {
    result.error = kBadName;
    return result;
  }
  result.endsInSeparator = IsSeparator(dos.back());
  if (ResolveInKnownDirectory(dos, last, result)) return result;

  // Where the path starts: a drive's root, or the working directory.
  bool fromRoot = false;
  std::string base;
  if (dos.size() >= 2 && dos[1] == ':' &&
      ((dos[0] >= 'A' && dos[0] <= 'Z') || (dos[0] >= 'a' && dos[0] <= 'z'))) {
    int index = UpperChar(dos[0]) - 'A';
    dos.remove_prefix(2);
    if (!dos.empty() && IsSeparator(dos.front())) {
      fromRoot = true;
      base = DriveRoot(index);
    } else if (index == CurrentDriveIndex()) {
      base = "";  // the current drive's current directory
    } else {
      fromRoot = true;
      base = DriveRoot(index);
    }
  } else if (IsSeparator(dos.front())) {
    fromRoot = true;
    int index = CurrentDriveIndex();
    base = index < 0 ? std::string("/") : DriveRoot(index);
  }

  std::vector<std::string> parts = SplitComponents(dos);
  if (fromRoot) {
    // A drive's root has no parent, as on DOS: ".." there stays at the root.
    std::vector<std::string> kept;
    for (std::string& part : parts) {
      if (part == ".") continue;
      if (part == "..") {
        if (!kept.empty()) kept.pop_back();
        continue;
      }
      kept.push_back(std::move(part));
    }
    parts = std::move(kept);
  }

  // The directory part: resolved once per run and remembered (directories are not created or
  // removed by the program).
  std::string path = base;
  bool lookUp = true;
  size_t first = 0;
  std::string key;
  if (parts.size() > 1) {
    key = base;
    for (size_t i = 0; i + 1 < parts.size(); ++i) key += '\x01' + parts[i];
    auto known = resolvedDirectories.find(key);
    if (known != resolvedDirectories.end()) {
      path = known->second;
      first = parts.size() - 1;
    }
  }
  for (size_t i = first; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part.size() > NAME_MAX) {
      result.error = kBadName;
      return result;
    }
    if (i + 1 == parts.size() && i > 0 && lookUp && first == 0 && !key.empty())
      resolvedDirectories.emplace(key, path);
    if (i + 1 == parts.size() && lookUp && fromRoot && !path.empty())
      if (std::string_view text = DirectoryText(dos); !text.empty())
        directoriesByText.emplace(std::string(text), path);
    if (part == "." || part == ".." || !lookUp) {
      path = Join(path, part);
      continue;
    }
    bool exists = false, viaAlias = false;
    bool lastPart = i + 1 == parts.size();
    path = Join(path, LookUpComponent(path, part, exists, viaAlias, lastPart ? &last : nullptr));
    if (viaAlias && i + 1 == parts.size()) result.alias = UpperText(part);
    lookUp = exists;  // nothing below a missing component
  }
  result.exists = lookUp;
  result.host = path.empty() ? std::string(1, '.') : std::move(path);
  return result;
}

bool SameDrive(std::string_view a, std::string_view b) { return a.substr(0, 3) == b.substr(0, 3); }

std::string DosName(std::string_view dosPath) {
  HostPath p = ResolvePath(dosPath);
  if (p.error != kOk || !p.exists) return {};
  if (!p.alias.empty()) return p.alias;
  return DosNameIn(HostDirectory(p.host), HostName(p.host));
}

std::string AliasedHostName(std::string_view dosPath) {
  HostPath p = ResolvePath(dosPath);
  return p.error == kOk && !p.alias.empty() ? HostName(p.host) : std::string();
}

bool IsRootDirectory(std::string_view dosDirectory) {
  std::string path = dosDirectory.empty() ? std::string(".") : ResolvePath(dosDirectory).host;
  struct stat st;
  if (fstatat(AT_FDCWD, path.c_str(), &st, 0) != 0) return false;
  auto isIt = [&](const std::string& root) {
    struct stat r;
    return fstatat(AT_FDCWD, root.c_str(), &r, 0) == 0 && r.st_dev == st.st_dev &&
           r.st_ino == st.st_ino;
  };
  if (isIt("/")) return true;
  for (const std::string& root : host.settings.driveRoot)
    if (!root.empty() && isIt(root)) return true;
  return false;
}

namespace {

// The alias table of the directory that holds the file `dosPath` reaches through an alias, and
// the file's host name; nullptr when the path reaches no file by an alias.
AliasTable* AliasTableOf(std::string_view dosPath, std::string& name) {
  HostPath p = ResolvePath(dosPath);
  if (p.error != kOk || p.alias.empty()) return nullptr;
  auto it = directoryNames.find(DirectoryKey(HostDirectory(p.host)));
  if (it == directoryNames.end()) return nullptr;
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

std::string HostNameReached(std::string_view dosPath) {
  HostPath p = ResolvePath(dosPath);
  return p.error == kOk && p.exists ? HostName(p.host) : std::string();
}

}  // namespace skav::platform
