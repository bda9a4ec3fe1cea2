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

// Culls the logs that are due in this run: the system log always; the MOV log after a MOV run
// that processed a file; the upload master log after a DUP run that found a new upload list
// (accepted or refused). Each shows an empty line and "Culling " + its path: the system log only
// when it is trimmed, the other two before they are counted.
void CullLogs(bool movProcessedFiles, bool newUploadListFound);

// Makes sure the log exists (empty when it was missing), counts its lines and, when there are
// more than LOG_SIZE, trims it to its newest LOG_SIZE lines. Failures end the run.
void CullLog(std::string_view logPath);

// The backup file of a log: the file name's extension (from its last ".") replaced by "BAK", or
// ".BAK" added to a name without one. C:\LOG.DIR\SKAV.LOG gives C:\LOG.DIR\SKAV.BAK. A log that
// is itself named *.BAK gets a *.$$$ backup, so that the backup is never the log.
std::string BackupPath(std::string_view logPath);

}  // namespace skav
