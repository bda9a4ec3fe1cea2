// SPDX-License-Identifier: GPL-2.0-or-later
// Log culling: at the end of a run, a log with more lines than LOG_SIZE loses its oldest lines,
// so that its newest LOG_SIZE lines remain. A LOG_SIZE of 0 or below means no culling. The
// system log is culled in whole runs: what it keeps begins at a run's header line, so it keeps
// the runs that fit in LOG_SIZE lines; a newest run longer than that keeps its header and its
// newest lines.
//
// The kept lines are written to the log's backup file, which then takes the log's place in one
// step: a culling stopped at any point leaves the whole old log (and at most a stale backup,
// which the next culling overwrites); a culling that ran to its end leaves no backup.
#pragma once

#include <string>
#include <string_view>

namespace skav {

// The logs of a run, the size they are culled to, and what the run did that makes them due.
struct LogCulling {
  long long size = 0;  // LOG_SIZE: the most lines a log keeps; 0 or below: no culling
  std::string systemLog;
  std::string movLog;
  std::string uploadLog;
  bool movRun = false;              // a MOV run; else a DUP run
  bool movProcessedFiles = false;   // the MOV pass processed a file
  bool newUploadListFound = false;  // upload detection found a new list, accepted or refused
};

// Culls the logs that are due in this run: the system log always; the MOV log after a MOV run
// that processed a file; the upload master log after a DUP run that found a new upload list.
// Each shows an empty line and "Culling " + its path: the system log only when it is trimmed,
// the other two before they are counted.
void CullLogs(const LogCulling& logs);

// Makes sure the log exists (empty when it was missing), counts its lines and, when there are
// more than `size`, trims it to its newest `size` lines; a size of 0 or below culls nothing.
// Failures end the run.
void CullLog(std::string_view logPath, long long size);

// The backup file of a log: the file name's extension (from its last ".") replaced by "BAK", or
// ".BAK" added to a name without one. C:\LOG.DIR\SKAV.LOG gives C:\LOG.DIR\SKAV.BAK. A log that
// is itself named *.BAK gets a *.$$$ backup, so that the backup is never the log.
std::string BackupPath(std::string_view logPath);

}  // namespace skav
