// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/scenario.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <utility>
#include <vector>

#include "support/bbs.h"

namespace skav::test {

namespace fs = std::filesystem;

namespace {

const std::string kExamples = std::string(SKAV_SOURCE_DIR) + "/examples";

// The dates of the files of one set of the sample ("bbs", "second-session"), as
// examples/dates.txt gives them: path within the set, and "mm-dd-yyyy hh:mm".
std::vector<std::pair<std::string, std::string>> SampleDates(const std::string& set) {
  std::vector<std::pair<std::string, std::string>> dates;
  std::istringstream text(ReadFile(kExamples + "/dates.txt"));
  std::string path, date, time;
  while (text >> path) {
    // A word that begins with '#' opens a comment: getline drops the rest of that line, using
    // `path` as a throwaway buffer, and the next word read is a path again.
    if (path[0] == '#') {
      std::getline(text, path);
      continue;
    }
    text >> date >> time;
    // The slash is part of the prefix, so that "bbs" does not also match a set whose name merely
    // begins so. With set "bbs", "bbs/FIDO/IN/FILES.ZIP" gives "FIDO/IN/FILES.ZIP".
    if (path.rfind(set + "/", 0) == 0) dates.emplace_back(path.substr(set.size() + 1), date + " " + time);
  }
  return dates;
}

// In nanoseconds, so that two times within the same second still differ when Run looks for moved
// files; 0 if the status cannot be had.
long long ModifiedAt(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return 0;
  return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0: the whole path is the name.
std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

Texts ScenarioRun::Output() const { return ScreenLines(result.output); }

SampleBbs::SampleBbs() {
  fs::copy(kExamples + "/bbs", scratch.root, fs::copy_options::recursive);
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(scratch.root))
    if (e.path().filename() == ".keep") fs::remove(e.path());
  // Last, because the copying gives the files times of its own.
  for (const auto& [path, when] : SampleDates("bbs")) SetTime(Host(path), when);
}

bool SampleBbs::Exists(const std::string& relative) const { return test::Exists(Host(relative)); }

void SampleBbs::Put(const std::string& relative, const std::string& content,
                    const std::string& when) const {
  WriteFile(Host(relative), content);
  // After the writing, which would itself change the time.
  SetTime(Host(relative), when);
}

void SampleBbs::Remove(const std::string& relative) const { fs::remove(Host(relative)); }

// A name is known by its line in examples/dates.txt. An unknown one fails the test but does not
// stop it, and nothing is written.
void SampleBbs::Arrive(const std::string& name) const {
  for (const auto& [path, when] : SampleDates("second-session")) {
    if (name != path) continue;
    Put("FIDO/IN/" + name, ReadFile(kExamples + "/second-session/" + name), when);
    return;
  }
  ADD_FAILURE() << name << " is no file of examples/second-session";
}

// The new lines take the place of the first match and later matches are dropped: A, K1, B, K2 with
// key "K" and lines {K3} becomes A, K3, B. The key is a bare prefix, so it also matches longer
// keys that begin with it.
void SampleBbs::SetConfig(const std::string& key, const Texts& lines) const {
  Texts config;
  bool replaced = false;
  for (const std::string& line : Lines("BBS/SKAV.CFG")) {
    if (line.rfind(key, 0) != 0) {
      config.push_back(line);
    } else if (!replaced) {
      config.insert(config.end(), lines.begin(), lines.end());
      replaced = true;
    }
  }
  if (!replaced) ADD_FAILURE() << "SKAV.CFG has no line " << key;
  std::string text;
  for (const std::string& line : config) text += line + "\r\n";
  WriteFile(Host("BBS/SKAV.CFG"), text);
}

// Regular files only: a directory made, emptied or removed by a run does not show in its changes.
std::map<std::string, SampleBbs::Entry> SampleBbs::Snapshot() const {
  std::map<std::string, Entry> files;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(scratch.root)) {
    if (!e.is_regular_file()) continue;
    std::string path = e.path().string();
    files[path.substr(scratch.root.size() + 1)] = {ReadFile(path), ModifiedAt(path)};
  }
  return files;
}

ScenarioRun SampleBbs::Run(const Texts& arguments, const Texts& extraEnvironment) {
  // Taken here, so what Put, Arrive or SetConfig did before the run does not count as its work. It
  // is kept afterwards, as NewLines measures against it.
  before_ = Snapshot();
  Texts env = {"SKAV_PAUSE=0", "SKAV_CLOCK=" + clock};
  if (mapDriveC) env.push_back("SKAV_DRIVE_C=" + scratch.root);
  // The files are dated in this process's local time; the program must read them in the same.
  if (const char* tz = std::getenv("TZ")) env.push_back(std::string("TZ=") + tz);
  env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
  ScenarioRun run;
  run.result = RunSkav(arguments, env, Host(runDir));

  std::map<std::string, Entry> after = Snapshot();
  Texts appeared, vanished;
  for (const auto& [path, entry] : after) {
    auto old = before_.find(path);
    if (old == before_.end())
      appeared.push_back(path);
    else if (old->second.content != entry.content)
      run.changes.written.push_back(path);
  }
  for (const auto& [path, entry] : before_)
    if (!after.count(path)) vanished.push_back(path);
  // Each vanished file is paired with the first new path of the same name, bytes and time. A file
  // moved onto one that was already there finds no partner, as that path is not new: it counts as
  // deleted, and the target as written if its bytes changed.
  for (const std::string& gone : vanished) {
    const Entry& was = before_[gone];
    auto same = std::find_if(appeared.begin(), appeared.end(), [&](const std::string& path) {
      const Entry& now = after[path];
      return FileName(path) == FileName(gone) && now.content == was.content &&
             now.modified == was.modified;
    });
    if (same == appeared.end()) {
      run.changes.deleted.push_back(gone);
      continue;
    }
    run.changes.moved.push_back(gone + " -> " + *same);
    // A new file can be the target of one move only; whatever remains in `appeared` was written by
    // the run.
    appeared.erase(same);
  }
  run.changes.written.insert(run.changes.written.end(), appeared.begin(), appeared.end());
  // Changed and new files are two sorted lists put end to end, so they must be sorted again for
  // tests that compare the whole list.
  std::sort(run.changes.written.begin(), run.changes.written.end());
  return run;
}

Texts SampleBbs::Lines(const std::string& relative) const {
  return test::Lines(ReadFile(Host(relative)));
}

// Compares the file as it is now with its bytes before the last run, so it is to be called before
// the next one. A file that was not there then is new from its first line. If the old bytes are no
// longer its beginning, the test fails and all its lines are returned.
Texts SampleBbs::NewLines(const std::string& relative) const {
  std::string now = ReadFile(Host(relative));
  auto was = before_.find(relative);
  std::string old = was == before_.end() ? std::string() : was->second.content;
  if (now.compare(0, old.size(), old) != 0) {
    ADD_FAILURE() << relative << " was not only added to";
    return test::Lines(now);
  }
  return test::Lines(now.substr(old.size()));
}

}  // namespace skav::test
