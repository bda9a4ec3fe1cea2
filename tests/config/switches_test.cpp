// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <optional>

#include "config/config.h"

namespace skav {
namespace {

// Every switch the program reads, by its field, as the line gives it.
std::string Fields(const CommandLine& c) {
  std::string shown;
  auto value = [&](const char* name, const std::optional<std::string>& v) {
    if (v) shown += std::string(" ") + name + "=" + *v;
  };
  auto flag = [&](const char* name, bool on) {
    if (on) shown += std::string(" ") + name;
  };
  value("c", c.configPath);
  value("o", c.origination);
  value("t", c.termination);
  value("s", c.safeDir);
  value("x", c.indexFile);
  value("l", c.systemLog);
  value("m", c.movLog);
  value("f", c.fileSpec);
  value("dos", c.dosLayout);
  flag("k", c.keep);
  flag("p", c.post);
  flag("v", c.verify);
  flag("r", c.reprocess);
  flag("w", c.sessionEnded);
  for (char letter : c.unknownSwitches) shown += std::string(" ?") + letter;
  return shown;
}

TEST(CommandLine, SwitchesAndTheirValues) {
  const struct {
    const char* tail;
    const char* fields;
  } cases[] = {
      {"DUP5 -oC:\\IN -k", " o=C:\\IN k"},  // upper-cased like the whole line
      {"DUP5 -o C:\\IN", " o="},             // the blank ends the value
      {"DUP5 -o", " o="},                     // so does the end of the line
      {"DUP -oA -oB", " o=A"},                // only the first counts
      {"-k DUP", ""},                         // the first word is never a switch
      {"DUP-k", ""},
      {"MOV -fTIC -p", " f=TIC p"},
      {"DUP -K-X", " k"},  // a value runs to the next blank; -k takes none
      {"DUP --K", ""},
      {"DUP -1 -", ""},
      {"DUP -c -cX -tT -sS -xX -lL -mM -v -r -w", " c= t=T s=S x=X l=L m=M v r w"},
      // -p is MOV's alone, -r DUP's alone; a -d that is no -dos is unknown.
      {"DUP -p -q -d -z", " p ?D ?P ?Q ?Z"},
      {"MOV -r -p -dosM50", " dos=M50 p r ?R"},
  };
  for (const auto& c : cases) EXPECT_EQ(Fields(ParseCommandLine(c.tail)), c.fields) << c.tail;
}

TEST(CommandLine, TextCommandNumberAndDosLayout) {
  const struct {
    const char* tail;
    const char* text;
    Command command;
    HelpScreen help;
    long long number;
    bool zeroAge;
    std::optional<std::string> dosLayout;
  } cases[] = {
      // only leading blanks go
      {"   dup5 -k  ", "DUP5 -K  ", Command::Dup, HelpScreen::None, 5, false, {}},
      // only a-z change
      {"mov \xe4x", "MOV \xe4X", Command::Mov, HelpScreen::None, 0, false, {}},
      {"MOV 25 -fTIC", "MOV 25 -FTIC", Command::Mov, HelpScreen::None, 25, false, {}},
      // the tolerant number, rounded
      {"DUP7.6", "DUP7.6", Command::Dup, HelpScreen::None, 8, false, {}},
      {"DUPLICATE", "DUPLICATE", Command::Help, HelpScreen::NoCommand, 0, false, {}},
      {"DUP ?", "DUP ?", Command::Help, HelpScreen::Dup, 0, false, {}},
      {"mov?", "MOV?", Command::Help, HelpScreen::Mov, 0, false, {}},
      {"DU", "DU", Command::Help, HelpScreen::General, 0, false, {}},
      {"", "", Command::Help, HelpScreen::General, 0, false, {}},
      {"DUP0", "DUP0", Command::Dup, HelpScreen::None, 0, true, {}},
      {"DUP 0", "DUP 0", Command::Dup, HelpScreen::None, 0, true, {}},
      {"DUP05", "DUP05", Command::Dup, HelpScreen::None, 5, true, {}},
      {"DUP  0", "DUP  0", Command::Dup, HelpScreen::None, 0, false, {}},
      {"DUP -dosM50", "DUP -DOSM50", Command::Dup, HelpScreen::None, 0, false, "M50"},
      {"DUP -dosM5", "DUP -DOSM5", Command::Dup, HelpScreen::None, 0, false, "M5"},
      // three characters, of the first
      {"DUP -DOS450X -DOSM30", "DUP -DOS450X -DOSM30", Command::Dup, HelpScreen::None, 0, false,
       "450"},
      {"DUP -DO -DOSM62", "DUP -DO -DOSM62", Command::Dup, HelpScreen::None, 0, false, "M62"},
  };
  for (const auto& c : cases) {
    CommandLine command = ParseCommandLine(c.tail);
    EXPECT_EQ(command.text, c.text) << c.tail;
    EXPECT_EQ(command.command, c.command) << c.tail;
    EXPECT_EQ(command.help, c.help) << c.tail;
    EXPECT_EQ(command.number, c.number) << c.tail;
    EXPECT_EQ(command.zeroAge, c.zeroAge) << c.tail;
    EXPECT_EQ(command.dosLayout, c.dosLayout) << c.tail;
  }
}

TEST(WithTrailingBackslash, AddsOneWhenMissing) {
  EXPECT_EQ(WithTrailingBackslash(""), "\\");
  EXPECT_EQ(WithTrailingBackslash("C:\\X"), "C:\\X\\");
  EXPECT_EQ(WithTrailingBackslash("C:\\X\\"), "C:\\X\\");
  EXPECT_EQ(WithTrailingBackslash("/SRV/BBS/"), "/SRV/BBS/");  // a host path's separator
  EXPECT_EQ(WithTrailingBackslash("/SRV/BBS"), "/SRV/BBS/");  // written with "/": "/" added
  EXPECT_EQ(WithTrailingBackslash("BBS/IN"), "BBS/IN/");
  EXPECT_EQ(WithTrailingBackslash("C:/BBS\\IN"), "C:/BBS\\IN\\");  // both: "\\"
  EXPECT_EQ(WithTrailingBackslash("C:"), "C:\\");
}

}  // namespace
}  // namespace skav
