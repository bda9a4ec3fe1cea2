// SPDX-License-Identifier: GPL-2.0-or-later
// The reporter of failed write checks: the reason for the error code, in yellow, at the end of
// the check's screen line.
#include "config/config.h"
#include "platform/platform.h"
#include "services/text.h"

namespace skav {

std::string FileErrorReason(platform::FileErrorCode code) {
  std::string reason = platform::CheckReason(code);
  return reason.empty() ? NumberItem(code) + "Unknown Error Found" : reason;
}

void ReportFileError(platform::FileErrorCode code, std::string_view hostPath) {
  ReportCheckFailure(FileErrorReason(code), hostPath);
}

void ReportCheckFailure(std::string_view reason, std::string_view hostPath) {
  platform::SetColour(platform::kYellow);
  platform::Print(" ...");
  platform::PrintLineWithHostPath(reason, hostPath);
  platform::Beep();
  platform::Pause(1);
  platform::SetColour(platform::kGrey);
}

}  // namespace skav
