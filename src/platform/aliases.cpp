// SPDX-License-Identifier: GPL-2.0-or-later
// The DOS alias of a host name that is no DOS name, formed as the hosts that gave DOS programs
// short names for long ones did: the first characters of the base, "~" and a number, the first
// three characters of the last extension, all upper case (fsxnet_weekly_nodelist.zip is shown
// as FSXN~476.ZIP).
//
// The number comes from the host name itself (a hash), not from the other names of the
// directory, so that a long name keeps its alias when other names come and go, and the same
// long name gets the same alias in every directory and on every day. That matters beyond looks:
// the index and the existence tests know a file only by its DOS name.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/paths_internal.h"

namespace skav::platform {

namespace {

constexpr long kPreferredNumbers = 999;  // numbers 1-999 are tried first
constexpr long kLastNumber = 999999;     // "A~999999" still fits the eight characters

// Bytes of a UTF-8 sequence after a lead byte: 1-3, or 0 for a byte that leads none.
size_t ContinuationBytes(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

bool IsContinuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// The first `most` characters of one part of a name in DOS characters: letters upper-cased,
// other DOS characters kept, blanks and dots dropped, and "_" for any other character: one "_"
// for a whole UTF-8 sequence, else one per byte (control characters, "+", ",", ";", "=", "[",
// "]" and the like).
std::string DosCharacters(std::string_view part, size_t most) {
  std::string out;
  for (size_t i = 0; i < part.size() && out.size() < most; ++i) {
    char c = part[i];
    if (c == '.' || c == ' ') continue;
    if (IsDosCharacter(c)) {
      out += UpperChar(c);
      continue;
    }
    size_t more = ContinuationBytes(static_cast<unsigned char>(c));
    bool sequence = more > 0 && i + more < part.size();
    for (size_t k = 1; sequence && k <= more; ++k)
      sequence = IsContinuation(static_cast<unsigned char>(part[i + k]));
    if (sequence) i += more;
    out += '_';
  }
  return out;
}

// FNV-1a, 32 bits: fixed for good, since aliases must not change between versions either.
uint32_t NameHash(std::string_view name) {
  uint32_t hash = 2166136261u;
  for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash;
}

}  // namespace

bool IsHiddenHostName(std::string_view name) { return !name.empty() && name.front() == '.'; }

AliasBasis AliasBasisOf(std::string_view hostName) {
  // Blanks and leading dots do not count; the last dot that is left parts base and extension.
  size_t start = hostName.find_first_not_of(". ");
  if (start == std::string_view::npos) return {};
  std::string_view rest = hostName.substr(start);
  size_t dot = rest.rfind('.');
  AliasBasis basis;
  basis.base = DosCharacters(rest.substr(0, dot), 6);
  if (dot != std::string_view::npos) basis.ext = DosCharacters(rest.substr(dot + 1), 3);
  return basis;
}

long PreferredAliasNumber(std::string_view hostName) {
  return 1 + static_cast<long>(NameHash(hostName) % kPreferredNumbers);
}

long NextAliasNumber(long number, long preferred) {
  if (number > kPreferredNumbers) return number < kLastNumber ? number + 1 : 0;
  long next = number == kPreferredNumbers ? 1 : number + 1;
  return next == preferred ? kPreferredNumbers + 1 : next;
}

std::string AliasWithNumber(const AliasBasis& basis, long number) {
  std::string tail = "~" + std::to_string(number);
  std::string alias = basis.base.substr(0, 8 - tail.size()) + tail;
  if (!basis.ext.empty()) alias += "." + basis.ext;
  return alias;
}

namespace {

// Names whose bases agree in their first six characters and whose extensions agree try the
// very same aliases, number by number.
std::string BasisKey(const AliasBasis& basis) { return basis.base.substr(0, 6) + "." + basis.ext; }

long NumberOf(const std::string& alias) {
  size_t tilde = alias.rfind('~');
  return std::atol(alias.c_str() + tilde + 1);
}

bool Taken(const AliasTable& table, const std::string& alias) {
  return table.realNames.count(alias) > 0 || table.byAlias.count(alias) > 0;
}

// `searched`: the alias is the first free one of a search, so the numbers from 1000 below it
// are all taken.
const std::string* Bind(AliasTable& table, const std::string& name, const std::string& alias,
                        AliasTable::Counts& counts, bool searched) {
  long number = NumberOf(alias);
  if (number <= kPreferredNumbers)
    ++counts.preferredTaken;
  else if (searched)
    counts.nextLong = std::max(counts.nextLong, number + 1);
  table.byAlias.emplace(alias, name);
  return &table.aliasOf.emplace(name, alias).first->second;
}

}  // namespace

namespace {

// `held`: aliases to pass over although the table has them free; the numbers from 1000 on that
// the search passes over for them are then not known to be taken.
const std::string* SearchAlias(AliasTable& table, const std::string& name,
                               const std::unordered_set<std::string>* held,
                               const std::string& notThis = {}) {
  AliasBasis basis = AliasBasisOf(name);
  if (basis.base.empty()) return nullptr;
  AliasTable::Counts& counts = table.byBasis[BasisKey(basis)];
  long preferred = PreferredAliasNumber(name);
  // When names of this basis hold all of 1-999, the search starts past the numbers from 1000
  // on that are known to be taken: thousands of names of one basis cost no more than a few.
  long number = counts.preferredTaken < kPreferredNumbers ? preferred : counts.nextLong;
  for (; number != 0; number = NextAliasNumber(number, preferred)) {
    if (number == kPreferredNumbers + 1) number = counts.nextLong;
    std::string alias = AliasWithNumber(basis, number);
    if (Taken(table, alias) || alias == notThis || (held && held->count(alias) > 0)) continue;
    return Bind(table, name, alias, counts, held == nullptr || held->empty());
  }
  return nullptr;
}

}  // namespace

const std::string* GiveAlias(AliasTable& table, const std::string& name) {
  return SearchAlias(table, name, nullptr);
}

const std::string* GiveAliasBeside(AliasTable& table, const std::string& name,
                                   const std::unordered_set<std::string>& held,
                                   const std::string& notThis) {
  return SearchAlias(table, name, &held, notThis);
}

const std::string* KeepAlias(AliasTable& table, const std::string& name,
                             const std::string& alias) {
  if (Taken(table, alias)) return nullptr;
  return Bind(table, name, alias, table.byBasis[BasisKey(AliasBasisOf(name))], false);
}

bool IsAliasOf(const std::string& name, const std::string& alias) {
  size_t tilde = alias.rfind('~');
  if (tilde == std::string::npos) return false;
  long number = NumberOf(alias);
  if (number < 1 || number > kLastNumber) return false;
  AliasBasis basis = AliasBasisOf(name);
  return !basis.base.empty() && AliasWithNumber(basis, number) == alias;
}

void DropAlias(AliasTable& table, const std::string& name) {
  auto it = table.aliasOf.find(name);
  if (it == table.aliasOf.end()) return;
  AliasTable::Counts& counts = table.byBasis[BasisKey(AliasBasisOf(name))];
  long number = NumberOf(it->second);
  if (number <= kPreferredNumbers)
    --counts.preferredTaken;
  else
    counts.nextLong = std::min(counts.nextLong, number);
  table.byAlias.erase(it->second);
  table.aliasOf.erase(it);
}

std::string AddRealName(AliasTable& table, const std::string& upperName) {
  table.realNames.insert(upperName);
  auto it = table.byAlias.find(upperName);
  if (it == table.byAlias.end()) return {};
  std::string holder = it->second;  // a real file of that name wins: the alias moves on
  DropAlias(table, holder);
  return holder;
}

void RemoveRealName(AliasTable& table, const std::string& upperName) {
  if (table.realNames.erase(upperName) == 0) return;
  // The name may have blocked a number from 1000 on of any basis.
  for (auto& [key, counts] : table.byBasis) counts.nextLong = kPreferredNumbers + 1;
}

const std::string* AliasOf(const AliasTable& table, const std::string& name) {
  auto it = table.aliasOf.find(name);
  return it == table.aliasOf.end() ? nullptr : &it->second;
}

const std::string* NameWithAlias(const AliasTable& table, const std::string& alias) {
  auto it = table.byAlias.find(alias);
  return it == table.byAlias.end() ? nullptr : &it->second;
}

}  // namespace skav::platform
