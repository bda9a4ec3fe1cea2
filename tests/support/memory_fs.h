// SPDX-License-Identifier: GPL-2.0-or-later
// An in-memory file system for the tests: the bottom of the table of host calls, in place of the
// host, so that a pass runs without a disk and every call it makes can be counted. It knows
// regular files, directories, symbolic links and FIFOs with their modes and times, hard links,
// two devices (a directory made by AddDevice and everything below it lies on the second, so
// that a rename across them fails with EXDEV as on the host), files held open for writing by
// another process (the lease is refused on them), and logs the name of every call. The working
// directory is "/". A symbolic link at the end of a path is followed, but not by an open with
// O_NOFOLLOW (ELOOP) or a status with AT_SYMLINK_NOFOLLOW (the link itself); links on the way
// are always followed, 40 at most.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace skav::test {

// Puts the in-memory file system, empty but for "/", under the platform's layers. The platform
// is to be set up again (InitHost) after it; InitHost keeps it.
void UseMemoryFs();

// The host again.
void StopUsingMemoryFs();

// Files of the in-memory file system, by absolute path.
void MemoryDirectory(const std::string& path);            // with its parents
void MemoryDevice(const std::string& path);               // a new directory on the second device
void MemoryFile(const std::string& path, const std::string& bytes, std::time_t modified = 0);
void MemoryFifo(const std::string& path);
void MemorySymlink(const std::string& path, const std::string& target);
// What is made belongs to the process's user (at first the tests' own); MemoryOwner gives a
// file or directory to another. Whoever the process runs as, it can never become another user.
void MemoryOwner(const std::string& path, unsigned uid, unsigned gid);
void MemoryUser(unsigned uid);
void MemoryWriter(const std::string& path, bool writing);  // another process writes the file
bool MemoryExists(const std::string& path);
std::string MemoryBytes(const std::string& path);
std::vector<std::string> MemoryNames(const std::string& directory);  // sorted, without . and ..

// The calls since UseMemoryFs (or ForgetMemoryCalls), by name: "openat", "rename", ...
const std::vector<std::string>& MemoryCalls();
void ForgetMemoryCalls();

}  // namespace skav::test
