// SPDX-License-Identifier: GPL-2.0-or-later
// Log culling over the bulk line functions of the platform: one scan counts the lines, and the
// kept ones are copied to the backup, which then replaces the log.
#include "services/culling.h"

#include <algorithm>

#include "platform/platform.h"
#include "services/file_idioms.h"
#include "services/text.h"

namespace skav {

namespace {

using platform::Must;

bool OverSize(const platform::LineScan& scan, uint64_t size) { return scan.lines > size; }

// Creates a missing log empty, then counts its lines.
void ScanLog(std::string_view logPath, platform::LineScan& scan) {
  MakeSureExists(logPath);
  Must(platform::ScanLines(logPath, scan));
}

// Writes the newest `size` lines to the backup and puts the backup in the log's place.
void TrimLog(std::string_view logPath, platform::LineScan& scan, uint64_t size) {
  std::string backup = BackupPath(logPath);
  uint64_t drop = scan.lines - size;
  Must(platform::WriteLinesFrom(scan, drop, backup));
  Must(platform::CommitFile(backup, logPath));
}

// A run's lines in the system log begin with its header: this line and four more.
constexpr std::string_view kRunHeader = "SKAV was fired up on ";
constexpr uint64_t kRunHeaderLines = 5;

// The parts of the system log that its culling keeps, in whole runs: from the first run header
// among its newest `size` lines on. When the newest run alone is longer than that, its header
// and its newest lines; a log without any header keeps its newest lines.
std::vector<platform::LineRange> KeptRuns(const platform::LineScan& scan, uint64_t size) {
  uint64_t drop = scan.lines - size;
  std::vector<uint64_t> headers;
  Must(platform::FindLinesStarting(scan, drop, scan.lines, kRunHeader, headers, 1));
  if (!headers.empty()) return {{headers[0], scan.lines}};
  Must(platform::FindLinesStarting(scan, 0, drop, kRunHeader, headers));
  if (headers.empty()) return {{drop, scan.lines}};
  uint64_t header = headers.back();
  uint64_t head = std::min(kRunHeaderLines, size / 2);  // room for the end too
  uint64_t tail = std::max(header + head, scan.lines - (size - head));
  return {{header, header + head}, {tail, scan.lines}};
}

void TrimSystemLog(std::string_view logPath, platform::LineScan& scan, uint64_t size) {
  std::string backup = BackupPath(logPath);
  Must(platform::WriteLineParts(scan, KeptRuns(scan, size), backup));
  Must(platform::CommitFile(backup, logPath));
}

void ShowCulling(std::string_view logPath) {
  platform::PrintLine();
  platform::PrintLine("Culling " + std::string(logPath));
}

// The system log is announced only when it is trimmed: after the count, before the trimming.
void CullSystemLog(std::string_view logPath, uint64_t size) {
  platform::LineScan scan;
  ScanLog(logPath, scan);
  if (!OverSize(scan, size)) return;
  ShowCulling(logPath);
  TrimSystemLog(logPath, scan, size);
}

}  // namespace

std::string BackupPath(std::string_view logPath) {
  size_t nameStart = platform::DosDirectoryPart(logPath).size();
  size_t dot = logPath.rfind('.');
  bool hasExtension = dot != std::string_view::npos && dot >= nameStart;
  std::string base(logPath.substr(0, hasExtension ? dot : logPath.size()));
  std::string_view extension = hasExtension ? logPath.substr(dot + 1) : std::string_view();
  return base + (UpperCase(extension) == "BAK" ? ".$$$" : ".BAK");
}

void CullLog(std::string_view logPath, long long size) {
  if (size <= 0) return;
  platform::LineScan scan;
  ScanLog(logPath, scan);
  uint64_t most = static_cast<uint64_t>(size);
  if (OverSize(scan, most)) TrimLog(logPath, scan, most);
}

void CullLogs(const LogCulling& logs) {
  if (logs.size <= 0) return;
  CullSystemLog(logs.systemLog, static_cast<uint64_t>(logs.size));
  if (logs.movRun && logs.movProcessedFiles) {
    ShowCulling(logs.movLog);
    CullLog(logs.movLog, logs.size);
  }
  if (!logs.movRun && logs.newUploadListFound) {
    ShowCulling(logs.uploadLog);
    CullLog(logs.uploadLog, logs.size);
  }
}

}  // namespace skav
