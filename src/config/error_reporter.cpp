// SPDX-License-Identifier: GPL-2.0-or-later
// The reporter of failed write checks: the reason for the error code, in yellow, at the end of
// the check's screen line.
#include "config/config.h"
#include "services/text.h"

namespace skav {

namespace {

// The reason shown for a code; "" for a code without one of its own.
std::string ReasonFor(platform::FileErrorCode code) {
  switch (code) {
    case platform::kDeviceIoError: return "Device I\\O error";
    case platform::kDiskFull: return "Disk full";
    case platform::kDeviceUnavailable: return "Device unavailabe";
    case platform::kPermissionDenied: return "Access denied";
    case platform::kDiskNotReady: return "Disk not ready";
    case platform::kDiskMediaError: return "Disk-media error";
    case platform::kAccessError: return "Path\\File access error";
    case platform::kPathNotFound: return "Path not found";
    default: return {};
  }
}

}  // namespace

std::string FileErrorReason(platform::FileErrorCode code) {
  std::string reason = ReasonFor(code);
  return reason.empty() ? NumberItem(code) + "Unknown Error Found" : reason;
}

void ReportFileError(platform::FileErrorCode code, std::string_view hostPath) {
  ReportCheckFailure(FileErrorReason(code), hostPath);
}

void ReportCheckFailure(std::string_view reason, std::string_view hostPath) {
  platform::SetColour(platform::kYellow);
  ChecksForStartUp().FailedMark = true;
  platform::Print(" ...");
  platform::PrintLineWithHostPath(reason, hostPath);
  platform::Beep();
  platform::Pause(1);
  platform::SetColour(platform::kGrey);
}

}  // namespace skav
