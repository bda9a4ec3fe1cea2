// SPDX-License-Identifier: GPL-2.0-or-later
// A directory on another file system than the scratch tree, for runs across drives.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace skav::test {

// One of its own in /dev/shm, removed with everything in it.
struct OtherDisk {
  std::string root;
  OtherDisk() {
    char pattern[] = "/dev/shm/skav-test-XXXXXX";
    if (mkdtemp(pattern)) root = pattern;
  }
  ~OtherDisk() {
    if (!root.empty()) std::filesystem::remove_all(root);
  }
  OtherDisk(const OtherDisk&) = delete;
  OtherDisk& operator=(const OtherDisk&) = delete;
  // True when it lies on another file system than `path`.
  bool ApartFrom(const std::string& path) const {
    struct stat a, b;
    return !root.empty() && stat(root.c_str(), &a) == 0 && stat(path.c_str(), &b) == 0 &&
           a.st_dev != b.st_dev;
  }
};

}  // namespace skav::test
