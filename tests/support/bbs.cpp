// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/bbs.h"

namespace skav::test {

// Builds a scratch drive C with the BBS directories and a default configuration, then runs the
// program on it and reads back its files and logs. Paths go through Host(), which places them
// under the scratch root. The run settings are read at each Run(), so a test can change the clock
// or the working directory between runs.
Bbs::Bbs() {
  for (const char* dir : {"IN", "HOLD", "TOSS", "SAFE", "IDX", "LOGS", "SEM", "UNK"})
    MakeDirs(Host(std::string("BBS/") + dir));
  WriteConfig(DefaultConfig());
}

std::vector<std::string> Bbs::DefaultConfig() {
  return {
      "BBS_NAME=The Test BBS",   "SATELITE_IN=C:\\BBS\\IN\\", "HOLD_DIR=C:\\BBS\\HOLD\\",
      "TOSS_DIR=C:\\BBS\\TOSS\\", "SAFE_DIR=C:\\BBS\\SAFE\\",  "INDEX_DIR=C:\\BBS\\IDX\\",
      "LOG_DIR=C:\\BBS\\LOGS\\",  "SEM_DIR=C:\\BBS\\SEM\\",    "UNK_DIR=C:\\BBS\\UNK\\",
  };
}

std::string Bbs::Host(const std::string& relative) const {
  return relative.empty() ? scratch.root : scratch / relative;
}

void Bbs::WriteConfig(const std::vector<std::string>& lines, const std::string& where) const {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  WriteFile(where, text);
}

void Bbs::WriteFile(const std::string& relative, const std::string& content) const {
  // The qualifier is needed: a plain WriteFile would find this member again and recurse without
  // end. Exists() below needs it for the same reason.
  test::WriteFile(Host(relative), content);
}

RunResult Bbs::Run(const std::vector<std::string>& arguments,
                   const std::vector<std::string>& extraEnv) const {
  std::vector<std::string> env = {"SKAV_DRIVE_C=" + scratch.root, "SKAV_PAUSE=0",
                                  "SKAV_CLOCK=" + clock};
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  return RunSkav(arguments, env, Host(runDir), honourPermissions);
}

std::vector<std::string> Bbs::FileLines(const std::string& relative) const {
  return Lines(ReadFile(Host(relative)));
}

std::vector<std::string> Bbs::LogLines(const std::string& name) const {
  return FileLines("BBS/LOGS/" + name);
}

bool Bbs::Exists(const std::string& relative) const { return test::Exists(Host(relative)); }

std::vector<std::string> ScreenLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The last line may lack its LF. "a\n\nb" gives "a", "" and "b", while "a\n" gives only "a",
    // with no empty line after it.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace skav::test
