// SPDX-License-Identifier: GPL-2.0-or-later
// Inside the platform layer: path helpers shared by the file operations and the commands.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/platform.h"

namespace skav::platform {

// Letters a-z upper-cased (DOS names and command words); every other byte unchanged.
inline char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
inline std::string UpperText(std::string_view text) {
  std::string up(text);
  for (char& c : up) c = UpperChar(c);
  return up;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b);

// The parts of `text` between any of the characters of `breaks`, empty parts left out:
// the components of a path, the words of a command line.
std::vector<std::string> SplitOn(std::string_view text, std::string_view breaks);

// A character of the DOS set: letters, digits and !#$%&'()-@^_`{}~.
bool IsDosCharacter(char c);

// What resolving a path learnt of its last component on the way, so that the caller need not
// look again: `known` when that component was looked up by its spelling (as given, or upper
// case); then `st` is the status of the host path found (`exists`), or `err` the errno of the
// lstat that found nothing there. Not known for a name found among the directory's names (a
// case twin, an alias) or below a missing directory.
struct LastComponent {
  bool known = false;
  int err = 0;
  struct stat st {};
};
HostPath ResolvePath(std::string_view dosPath, LastComponent& last);

// ResolvePath for the destination of a rename that never replaces: the rename itself refuses a
// file of the exact name (EEXIST), so a last component without lower-case letters is not looked
// up by its spelling, only among the directory's names (a case twin, an alias). `exists` then
// says only that such a name was found; the exact name's existence is the rename's to tell.
HostPath ResolveNameToTake(std::string_view dosPath);

// The arrival look's status of a file (LookAtArrival), kept for the next step on it: the path
// as resolved and the status of the regular file it opened. Only a path from a drive's root is
// kept, and only until the program next changes a name anywhere (the names layer forgets it) or
// the path is taken. TakeLook: true, with the look, when `dosPath` is the one kept.
void KeepLook(std::string_view dosPath, const HostPath& p, const struct stat& st);
bool TakeLook(std::string_view dosPath, HostPath& p, LastComponent& last);
void ForgetLook();

// The host spelling of `name` in host directory `dir`: the exact name when it exists, else the
// first case-insensitive match in byte order, else the host name whose DOS alias `name` is
// (`viaAlias` true), else `name` as given (`exists` false).
// With `nameToTake`, as ResolveNameToTake looks up a last component.
std::string LookUpComponent(const std::string& dir, std::string_view name, bool& exists,
                            bool& viaAlias, LastComponent* last = nullptr,
                            bool nameToTake = false);

// DOS aliases (aliases.cpp). A host name that begins with "." is one of the host's hidden files
// (scratch files of SKAV's COPY and of other programs among them): like a DOS file with the
// hidden attribute it is never listed by DIR, and it gets no alias.
bool IsHiddenHostName(std::string_view name);

// What the alias of a host name is made of: the base before the last "." and the extension
// after it, blanks and leading dots dropped first, in DOS characters (letters upper-cased, dots
// dropped, "_" for every other character or UTF-8 sequence), the base cut to six characters
// (the most an alias holds) and the extension to three. An empty base: no alias can be formed.
struct AliasBasis {
  std::string base;
  std::string ext;
};
AliasBasis AliasBasisOf(std::string_view hostName);

// The alias numbers tried for a host name: the preferred one (1-999, from a hash of the host
// name), the next ones up to 999, then from 1 on, then 1000 to 999999. NextAliasNumber gives
// the number after `number`, 0 when every number has been tried.
long PreferredAliasNumber(std::string_view hostName);
long NextAliasNumber(long number, long preferred);

// The alias with that number: the base cut so that it and "~number" fill at most eight
// characters, then "." and the extension when there is one ("FSXN~476.ZIP").
std::string AliasWithNumber(const AliasBasis& basis, long number);

// The aliases of one directory in this run. A name's alias is the first of its numbers whose
// alias is neither a real name of the directory nor another name's alias; once given, it stays
// with that name for the run, while the name is there and no real file takes it.
struct AliasTable {
  struct Counts {
    long preferredTaken = 0;  // names of this basis holding a number of 1-999
    long nextLong = 1000;     // every number from 1000 up to this one is taken
  };
  std::unordered_set<std::string> realNames;  // valid DOS names with "~", upper-cased
  std::unordered_map<std::string, std::string> aliasOf;  // host name -> alias
  std::unordered_map<std::string, std::string> byAlias;  // alias -> host name
  std::unordered_map<std::string, Counts> byBasis;
};

// Gives `name`, which has no alias yet, its alias; nullptr when none can be formed or every
// number is taken.
const std::string* GiveAlias(AliasTable& table, const std::string& name);
// The same, passing over the aliases of `held` (names the caller knows elsewhere) and `notThis`.
const std::string* GiveAliasBeside(AliasTable& table, const std::string& name,
                                   const std::unordered_set<std::string>& held,
                                   const std::string& notThis);
// Gives `name`, which has no alias yet, this alias kept from before, when it is still free.
const std::string* KeepAlias(AliasTable& table, const std::string& name, const std::string& alias);
void DropAlias(AliasTable& table, const std::string& name);
// True when `alias` is one that `name` can have: its basis, "~" and a number.
bool IsAliasOf(const std::string& name, const std::string& alias);
// A real name with "~" came or went. AddRealName gives the name that lost its alias to it.
std::string AddRealName(AliasTable& table, const std::string& upperName);
void RemoveRealName(AliasTable& table, const std::string& upperName);
const std::string* AliasOf(const AliasTable& table, const std::string& name);
const std::string* NameWithAlias(const AliasTable& table, const std::string& alias);

// One entry of a directory and the name DOS programs see for it: its own name upper-cased or
// its alias.
struct DosEntry {
  std::string hostName;
  std::string dosName;
};

// The entries of host directory `dir` whose DOS names match the compiled wildcard pattern
// (CompilePattern), "." and ".." included, in no particular order; hidden files and names
// without an alias never (they go to `unnamed` when given). The remembered names serve when the
// directory has not changed since they were read but by the program's own changes; else it is
// read afresh and they are brought up to date from it. False when the directory cannot be read.
bool ReadDosEntries(const std::string& dir, const std::string& compiledPattern,
                    std::vector<DosEntry>& entries, std::vector<std::string>* unnamed = nullptr);

// Every entry of host directory `dir` ("." and ".." among them) with its type as the directory
// gave it (a DT_ value; DT_UNKNOWN where it gave none, and for names the program added since),
// in no particular order: from the remembered names on the same terms as ReadDosEntries.
struct TypedEntry {
  std::string name;
  unsigned char type = 0;
  bool ownDosName = false;  // its own DOS name: no letter in lower case, an 8.3 name
};
bool ReadTypedEntries(const std::string& dir, std::vector<TypedEntry>& entries);

// The DOS name of host name `name` in host directory `dir`, as ReadDosEntries gives it.
std::string DosNameIn(const std::string& dir, const std::string& name);

// The names of each directory looked into are kept for the run (directory_names.cpp): every
// create, rename, link and delete of the program tells them, as a layer of the host calls.
// The host name that upper-cased `upper` reaches among the names of host directory `dir`: the
// first spelling of its case twins, or the name whose alias it is (`viaAlias`); empty when
// none. `readable` false when the directory cannot be read.
std::string FindAmongNames(const std::string& dir, const std::string& upper, bool& viaAlias,
                           bool& readable);

// The directories resolved so far are forgotten (InitHost).
void ForgetResolvedDirectories();

// The modification time of host directory `hostDir` when its names were last read in this run
// (the program's own changes since left out), or now when they never were; false when it cannot
// be looked at.
bool DirectoryReadTime(const std::string& hostDir, struct timespec& modified);

// The code for the errno of a failed operation on host path `hostPath`.
FileErrorCode CodeForHostPath(int err, const std::string& hostPath);

// The destination's host path for a rename or copy of `from`: it keeps the source's host name
// when the new name is the same file name (in any letter case, or the source's DOS alias) and no
// such file exists yet.
std::string DestinationFor(const HostPath& from, const HostPath& to);

// Host directory part and last component of a host path.
std::string HostDirectory(const std::string& hostPath);
std::string HostName(const std::string& hostPath);

}  // namespace skav::platform
