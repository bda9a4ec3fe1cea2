// SPDX-License-Identifier: GPL-2.0-or-later
// The directories and files of a run, as its settings name them: handed to the services that
// work in several of them, which read no settings of their own.
#pragma once

#include <string>

namespace skav {

struct RunPlaces {
  std::string inbound;     // SATELITE_IN
  std::string hold;        // HOLD_DIR
  std::string toss;        // TOSS_DIR
  std::string safe;        // SAFE_DIR
  std::string index;       // INDEX_DIR
  std::string sem;         // SEM_DIR
  std::string configPath;  // the configuration file in force
  std::string indexFile;   // the duplicate index
  std::string systemLog;
  std::string movLog;
  std::string uploadLog;   // the upload master log
  std::string uploadList;  // UPLD_FILE
};

}  // namespace skav
