// SPDX-License-Identifier: GPL-2.0-or-later
// Which file a listed inbound file is. A name of its own is the file of the records of that
// name, as it always was. An alias is only a short name: two long names can share it (on
// different days, or when the names listed beside them shift their numbers), so a file known by
// an alias is the file of the records whose host name is its own, and a record of its alias
// with another host name is another file's. Nothing is ever deleted as a duplicate of a record
// it is not proven to be.
#include <unordered_set>

#include "config/config.h"
#include "dup/dup_internal.h"
#include "services/own_files.h"

namespace skav {

namespace {

constexpr size_t kNameColumns = 12;

bool LooksLikeAlias(std::string_view name) { return name.find('~') != std::string_view::npos; }

std::string InboundPath(std::string_view name) {
  return Settings().SATELITE_IN + std::string(name);
}

// The host-name file's entries that the pass may ask about: those of the listed names and of
// the listed host names. Two entries that give one record two host names give it none.
void LoadEntries(RecordHosts& hosts, const std::unordered_set<std::string>& names,
                 const std::unordered_set<std::string>& hostNames) {
  const std::string path = HostNameFilePath(Settings().IndexFile);
  platform::TextFile in;
  std::optional<platform::Failure> opened = platform::OpenForReading(in, path);
  if (platform::CodeOf(opened) == platform::kFileNotFound) return;
  platform::Must(opened);
  std::string line, record, hostName;
  while (platform::ReadLine(in, line)) {
    if (!ReadHostNameEntry(line, record, hostName)) continue;
    if (!names.count(std::string(NameField(record))) && !hostNames.count(hostName)) continue;
    auto [at, fresh] = hosts.hostOf.emplace(record, hostName);
    if (!fresh && at->second != hostName) at->second.clear();
    if (fresh) hosts.recordsOf[hostName].push_back(record);
  }
  platform::Must(in.error, "reading", path);
  platform::Close(in);
}

// The host name recorded for a kept record; nullptr when it has none.
const std::string* HostOfRecord(const RecordHosts& hosts, std::string_view record) {
  auto it = hosts.hostOf.find(std::string(record));
  return it == hosts.hostOf.end() || it->second.empty() ? nullptr : &it->second;
}

// The most recent kept record of host name `hostName`; nullptr when the index holds none.
const std::string* NewestRecordOf(const DupRun& run, const std::string& hostName) {
  auto it = run.hosts.recordsOf.find(hostName);
  if (it == run.hosts.recordsOf.end()) return nullptr;
  const std::string* newest = nullptr;
  int64_t newestPlace = -1;
  for (const std::string& record : it->second) {
    auto place = run.kept.recordPlace.find(record);
    if (place == run.kept.recordPlace.end() || place->second < 0) continue;
    const std::string* host = HostOfRecord(run.hosts, record);
    if (!host || *host != hostName) continue;
    if (!newest || place->second < newestPlace) {
      newest = &record;
      newestPlace = place->second;
    }
  }
  return newest;
}

// The aliases that records of the window hold: the names with "~" of every kept record (one
// pass over them, the first time a fresh alias is needed) and of this run's records.
const std::unordered_set<std::string>& HeldAliases(DupRun& run) {
  RecordHosts& hosts = run.hosts;
  if (!hosts.heldKnown) {
    VisitKeptRecords(run.kept, [&](std::string_view record) {
      std::string_view name = NameField(record);
      if (LooksLikeAlias(name)) hosts.heldAliases.emplace(name);
    });
    hosts.heldAliases.insert(hosts.recordedAliases.begin(), hosts.recordedAliases.end());
    hosts.heldKnown = true;
  }
  return hosts.heldAliases;
}

void Rename(InboundFile& file, const std::string& alias) {
  std::string padded = alias;
  padded.resize(kNameColumns, ' ');
  file.line = padded + file.line.substr(std::min(file.line.size(), kNameColumns));
  file.name = alias;
}

// A file whose host name no record of the window has. Its alias is free unless another file's
// record holds it; then it takes a fresh one, or, with none free, is diverted.
LookUpResult LookUpNewHostName(DupRun& run, InboundFile& file) {
  std::string_view record;
  bool recorded = FindFirstRecord(run.kept, file.name, record);
  if (recorded && !HostOfRecord(run.hosts, record))
    return LookUpResult::Changed;  // a record from before host names, or of a real name
  if (!recorded && !run.hosts.recordedAliases.count(file.name)) return LookUpResult::NotFound;
  std::string fresh = platform::TakeFreshAlias(InboundPath(file.name), HeldAliases(run));
  if (fresh.empty()) return LookUpResult::Changed;
  Rename(file, fresh);
  return LookUpResult::NotFound;
}

}  // namespace

void PrepareIdentities(DupRun& run, const std::vector<std::string>& lines) {
  run.hosts = RecordHosts{};
  std::vector<std::string> names;
  std::unordered_set<std::string> aliasNames, hostNames;
  for (const std::string& line : lines) {
    names.emplace_back(NameField(line));
    if (!LooksLikeAlias(names.back())) continue;
    aliasNames.insert(names.back());
    std::string hostName = platform::AliasedHostName(InboundPath(names.back()));
    if (!hostName.empty()) hostNames.insert(std::move(hostName));
  }
  if (!aliasNames.empty()) LoadEntries(run.hosts, aliasNames, hostNames);
  std::vector<std::string> records;
  for (const auto& [record, hostName] : run.hosts.hostOf)
    if (!hostName.empty()) records.push_back(record);
  PrepareLookUps(run.kept, names, records);
}

LookUpResult LookUpIdentity(DupRun& run, InboundFile& file) {
  if (!LooksLikeAlias(file.name)) return LookUpFile(run.kept, file.line, file.name);
  file.hostName = platform::AliasedHostName(InboundPath(file.name));
  if (file.hostName.empty()) {
    // A real name like an alias: another file when its record has a host name.
    std::string_view record;
    if (FindFirstRecord(run.kept, file.name, record) && HostOfRecord(run.hosts, record))
      return LookUpResult::Changed;
    return LookUpFile(run.kept, file.line, file.name);
  }
  const std::string* own = NewestRecordOf(run, file.hostName);
  if (!own) return LookUpNewHostName(run, file);
  std::string alias(NameField(*own));
  if (alias != file.name && platform::TakeAlias(InboundPath(file.name), alias)) Rename(file, alias);
  return SameListing(*own, file.line) ? LookUpResult::Duplicate : LookUpResult::Changed;
}

void NoteRecordIdentity(DupRun& run, const InboundFile& file, std::string_view record) {
  if (LooksLikeAlias(file.name)) {
    run.hosts.recordedAliases.insert(file.name);
    if (run.hosts.heldKnown) run.hosts.heldAliases.insert(file.name);
  }
  if (!file.hostName.empty())
    AppendHostNameEntry(Settings().IndexFile, record, file.hostName);
}

}  // namespace skav
