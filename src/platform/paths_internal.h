// Inside the platform layer: path helpers shared by the file operations and the commands.
#pragma once

#include <string>
#include <string_view>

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

// The host spelling of `name` in host directory `dir`: the exact name when it exists, else the
// first case-insensitive match in byte order, else `name` as given (`exists` false).
std::string LookUpComponent(const std::string& dir, std::string_view name, bool& exists);

// The names of each directory looked into are kept for the run. Every create, rename and
// delete of the program tells them; InitHost forgets them all.
void NoteNameAdded(const std::string& hostPath);
void NoteNameRemoved(const std::string& hostPath);
void NoteNameMoved(const std::string& from, const std::string& to);
void ForgetDirectoryNames();

// The code for the errno of a failed operation on host path `hostPath`.
FileErrorCode CodeForHostPath(int err, const std::string& hostPath);

// The destination's host path for a rename or copy of `from`: it keeps the source's host letter
// case when the new name is the same file name and no such file exists yet.
std::string DestinationFor(const HostPath& from, const HostPath& to);

// Host directory part and last component of a host path.
std::string HostDirectory(const std::string& hostPath);
std::string HostName(const std::string& hostPath);

}  // namespace skav::platform
