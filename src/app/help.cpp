// SPDX-License-Identifier: GPL-2.0-or-later
// The three help screens. Every screen follows the banner of a freshly cleared screen and ends
// the run.
#include "app/app_internal.h"
#include "config/config.h"
#include "services/screen_header.h"

namespace skav {

namespace {

// Takes the whole screen block as one braced list, so the text reads in the source as it prints;
// an empty string in the list gives a blank line.
void Lines(std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) platform::PrintLine(line);
}

// Only prints: ShowCommandHelp ends the run after it, so a call from elsewhere would come back and
// go on.
void ShowDupHelp() {
  platform::PrintLine();
  PrintTitle(" Usage:");
  Lines({"", "        SKAV DUPx <switches>", "",
         "        X = Age in days to purge entries from index. (blank=5)", ""});
  PrintTitle(" Switches:");
  // Each doubled backslash prints as one, so the source looks a column off where the screen is
  // not: "-c[path\file]" is 13 characters plus 4 spaces, "-o[path]" is 8 plus 9, and both
  // descriptions start after 17.
  Lines({"",
         "        -c[path\\file]    Use alternative configuration file",
         "        -o[path]         Use alternative origination path",
         "        -t[path]         Use alternative termination path",
         "        -s[path]         Use alternative safe path",
         "        -x[path\\file]    Use alternative index file",
         "        -f[filespec]     Use alternative filespec in process",
         "        -l[path\\file]    Use alternative SYSTEM log file",
         "        -k               Keep all files do not delete after process"});
}

void ShowMovHelp() {
  platform::PrintLine();
  PrintTitle(" Usage:");
  Lines({"", "     SKAV MOVx <switches>", "",
         "     X = Number of files to move in creation date and time order.  (blank=all) ", ""});
  PrintTitle(" Switches:");
  Lines({"",
         "     -c[path\\file]    Use alternative configuration file",
         "     -f[filespec]     Use alternative filespec in process",
         "     -fTIC            Run special TIC processing routines",
         "     -p               Create message to post when processing tics",
         "     -o[path]         Use alternative origination path",
         "     -t[path]         Use alternative termination path",
         "     -s[path]         Use alternative safe path",
         "     -l[path\\file]    Use alternative SYSTEM log file",
         "     -m[path\\file]    Use alternative MOV log file",
         "     -k               Keep all files do not delete after process"});
}

}  // namespace

// StartUp calls this before it looks at the environment, the DOS version or the configuration, so
// help works on a BBS that is not set up yet.
void AnswerHelpRequest() {
  switch (Switches().help) {
    // No case needs a break: the screen functions leave through EndRun and do not come back. One
    // that returned would fall into the next case and show a second screen.
    case HelpScreen::General: ShowGeneralHelp();
    case HelpScreen::Dup: ShowCommandHelp(Command::Dup);
    case HelpScreen::Mov: ShowCommandHelp(Command::Mov);
    // The same screen as for General, but a missing command is a usage error and the caller gets
    // kExitUsage.
    case HelpScreen::NoCommand: ShowGeneralHelp(kExitUsage);
    // The one way back to StartUp, which then goes on with the run.
    case HelpScreen::None: return;
  }
}

void ShowGeneralHelp(int status) {
  platform::PrintLine();
  PrintTitle(" Usage:", false);
  Lines({"     SKAV < command { option } > < switches >", ""});
  PrintTitle(" Commands:");
  Lines({"", "      DUP   Run duplicate check on any directory and process files.",
         "      MOV   Move\\Copy files from one directory to another with log.", ""});
  PrintTitle(" Options:");
  Lines({"", "      DUPx = Age in days to purge files from duplicate index. (blank=5)",
         "      MOVx = Number of files to move in Date and Time order.  (blank=all) ", ""});
  PrintTitle(" Switches:", false);
  Lines({"      To display switch options for a command use: ", "",
         "                        SKAV DUP ?  or  SKAV MOV ?"});
  // RunCommandTail turns this end into the exit status; the busy semaphore is not taken yet, so
  // there is nothing to undo.
  platform::EndRun(status);
}

// Whatever is not Dup gets the MOV screen, so a further command would need a branch of its own
// here.
void ShowCommandHelp(Command command) {
  if (command == Command::Dup)
    ShowDupHelp();
  else
    ShowMovHelp();
  platform::EndRun(0);
}

}  // namespace skav
