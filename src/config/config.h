// Configuration: the record of the run's settings, filled once at start-up from the
// configuration file and the command line, read-only afterwards; the configuration reader and
// the setting checks (verification mode).
#pragma once

#include <string>

namespace skav {

// The settings of one run, named after their configuration keys, plus the derived settings.
// Directory settings that come from a key end in "\"; an absent key leaves its setting empty,
// which names the current directory.
struct RunSettings {
  // Derived at start-up.
  std::string CommandLine;   // the command tail, leading blanks removed, a-z upper-cased
  std::string ConfigPath;    // the configuration file in force ("SKAV.CFG" in the current dir)
  std::string TriedConfigPath;  // tried before the fallback to the current directory
  std::string SavedDirCmd;   // DIRCMD found at start, upper-cased
  std::string DirLayout;     // "M30", "M50", "M62" or "450"

  // From the configuration file (and switches).
  std::string BBS_NAME;
  std::string SATELITE_IN;
  std::string HOLD_DIR;
  std::string TOSS_DIR;
  std::string SAFE_DIR;
  std::string INDEX_DIR;
  std::string LOG_DIR;
  std::string SEM_DIR;
  std::string UNK_DIR;
  std::string UPLD_FILE;
  long long LOG_SIZE = 0;
  std::string START_BBS;
  double BBS_RUN = 0;
  bool REC_ALL = false;

  // Derived from the keys.
  std::string IndexFile;
  std::string SystemLogPath;
  std::string MovLogPath;
  std::string UploadLogPath;
};

extern RunSettings settings;

}  // namespace skav
