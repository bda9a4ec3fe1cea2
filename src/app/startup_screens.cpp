// SPDX-License-Identifier: GPL-2.0-or-later
// The screens on which start-up ends the run: an unknown DOS, a configuration file held by
// another copy of the program, and no configuration file at all. Each ends with the status of a
// configuration that cannot be used: on this host no other copy can hold the file, so code 70
// means one that this user may not read. A stop signal ends their pauses and the run at once.
#include "app/app_internal.h"
#include "config/config.h"
#include "services/screen_header.h"

namespace skav {

void ShowDosFailureScreen() {
  platform::PrintLine();
  platform::PrintLine(" Unable to get a verified lock on DOS Version");
  platform::PrintLine();
  platform::Print(" Please contact tech support for help ");
  for (int i = 0; i < 7; ++i) {
    platform::Print(".");
    platform::Beep();
    platform::Pause(1);
    platform::StopIfSignalled();
  }
  platform::PrintLine();
  platform::PrintLine();
  platform::EndRun(kExitConfiguration);
}

void ShowBusyCopyScreen() {
  PrintTitle("SKAV is running somewhere..");
  for (int i = 0; i < 10; ++i) {
    platform::Print(".");
    platform::Pause(1);
    platform::StopIfSignalled();
  }
  platform::EndRun(kExitConfiguration);
}

void ShowFatalConfigurationScreen() {
  platform::PrintLine();
  PrintTitle("Fatal Error !!!  Unable to continue.....");
  platform::PrintLine();
  platform::PrintLine();
  platform::Print("Could not locate ");
  // The current directory is named too: a run started by cron or a mailer often is not where
  // the sysop thinks.
  const std::string here = platform::AbsoluteHostPath("SKAV.CFG");
  if (Settings().TriedConfigPath.empty()) {
    platform::PrintLineWithHostPath("SKAV.CFG in current directory.", here);
  } else {
    platform::PrintLineWithHostPath(Settings().TriedConfigPath,
                                    platform::HostPathShown(Settings().TriedConfigPath));
    if (!Settings().ConfigFromSwitch) {
      platform::PrintLine();
      platform::PrintLineWithHostPath("or SKAV.CFG in current directory", here);
    }
  }
  platform::PrintLine();
  platform::PrintLine();
  platform::PrintLine("Use:  SET SKAV=drive:\\path[\\]    Example: SET SKAV=C:\\SKAV\\");
  platform::PrintLine();
  platform::PrintLine("        or ");
  platform::PrintLine();
  platform::PrintLine("Install SKAV.CFG in the directory you call SKAV from.");
  platform::PrintLine();
  for (int i = 0; i < 10; ++i) {
    platform::Beep();
    platform::Pause(1);
    platform::StopIfSignalled();
  }
  platform::PrintLine();
  platform::EndRun(kExitConfiguration);
}

}  // namespace skav
