// SPDX-License-Identifier: GPL-2.0-or-later
// The help selection and the three help screens. Every screen follows the banner of a freshly
// cleared screen and ends the run.
#include "app/app.h"
#include "config/config.h"
#include "services/screen_header.h"

namespace skav {

namespace {

void Lines(std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) platform::PrintLine(line);
}

void ShowDupHelp() {
  platform::PrintLine();
  PrintTitle(" Usage:");
  Lines({"", "        SKAV DUPx <switches>", "",
         "        X = Age in days to purge entries from index. (blank=5)", ""});
  PrintTitle(" Switches:");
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

// A number as DOS callers glue it to the command: digits with an optional sign and at most one
// decimal point ("7", "-1", "1.5").
bool IsNumberWord(std::string_view text) {
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  bool digit = false;
  int points = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9')
      digit = true;
    else if (c == '.' && ++points == 1)
      continue;
    else
      return false;
  }
  return digit;
}

}  // namespace

HelpScreen SelectHelp(std::string_view line) {
  if (line.empty() || line == "?") return HelpScreen::General;
  if (line.starts_with("DUP?") || line.starts_with("DUP ?")) return HelpScreen::Dup;
  if (line.starts_with("MOV?") || line.starts_with("MOV ?")) return HelpScreen::Mov;
  if (!line.starts_with("DUP") && !line.starts_with("MOV")) return HelpScreen::General;
  // The first word is the command: the word itself, or the word and a number glued to it.
  std::string_view glued = line.substr(0, line.find(' ')).substr(3);
  if (!glued.empty() && !IsNumberWord(glued)) return HelpScreen::NoCommand;
  return HelpScreen::None;
}

void AnswerHelpRequest() {
  switch (SelectHelp(ctx.command.text)) {
    case HelpScreen::General: ShowGeneralHelp();
    case HelpScreen::Dup: ShowCommandHelp("DUP");
    case HelpScreen::Mov: ShowCommandHelp("MOV");
    case HelpScreen::NoCommand: ShowGeneralHelp(kExitUsage);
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
  platform::EndRun(status);
}

void ShowCommandHelp(std::string_view commandWord) {
  if (commandWord == "DUP")
    ShowDupHelp();
  else
    ShowMovHelp();
  platform::EndRun(0);
}

}  // namespace skav
