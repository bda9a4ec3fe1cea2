// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <optional>

#include "app/app.h"
#include "config/config.h"

namespace skav {
namespace {

TEST(CommandLine, SwitchesAndTheirValues) {
  const struct {
    const char* tail;
    char letter;
    bool has;
    const char* value;
  } cases[] = {
      {"DUP5 -oC:\\IN -k", 'O', true, "C:\\IN"},  // upper-cased like the whole line
      {"DUP5 -oC:\\IN -k", 'K', true, ""},
      {"DUP5 -o C:\\IN", 'O', true, ""},  // the blank ends the value
      {"DUP5 -o", 'O', true, ""},         // so does the end of the line
      {"DUP -oA -oB", 'O', true, "A"},    // only the first counts
      {"DUP -oA -oB", 'X', false, ""},    // absent
      {"-k DUP", 'K', false, ""},         // the first word is never a switch
      {"DUP-k", 'K', false, ""},
      {"MOV -fTIC -p", 'F', true, "TIC"},
      {"MOV -fTIC -p", 'P', true, ""},
      {"DUP -K-X", 'K', true, "-X"},  // a value runs to the next blank
      {"DUP -K-X", 'X', false, ""},
      {"DUP --K", 'K', false, ""},
      {"DUP -dosM50", 'D', true, "OSM50"},
      {"DUP -k", 'k', false, ""},  // only upper-case letters name switches
      {"DUP -1", '1', false, ""},
  };
  for (const auto& c : cases) {
    CommandLine command = ParseCommandLine(c.tail);
    EXPECT_EQ(HasSwitch(command, c.letter), c.has) << c.tail << c.letter;
    EXPECT_EQ(SwitchValue(command, c.letter), c.value) << c.tail << c.letter;
  }
}

TEST(CommandLine, TextWordNumberAndDosLayout) {
  const struct {
    const char* tail;
    const char* text;
    const char* word;
    long long number;
    std::optional<std::string> dosLayout;
  } cases[] = {
      {"   dup5 -k  ", "DUP5 -K  ", "DUP", 5, {}},  // only leading blanks go
      {"mov \xe4x", "MOV \xe4X", "MOV", 0, {}},     // only a-z change
      {"MOV 25 -fTIC", "MOV 25 -FTIC", "MOV", 25, {}},
      {"DUP7.6", "DUP7.6", "DUP", 8, {}},  // the tolerant number, rounded
      {"DU", "DU", "DU", 0, {}},
      {"", "", "", 0, {}},
      {"DUP -dosM50", "DUP -DOSM50", "DUP", 0, "M50"},
      {"DUP -dosM5", "DUP -DOSM5", "DUP", 0, "M5"},
      {"DUP -DOS450X -DOSM30", "DUP -DOS450X -DOSM30", "DUP", 0, "450"},  // three, the first
      {"DUP -DO -DOSM62", "DUP -DO -DOSM62", "DUP", 0, "M62"},
  };
  for (const auto& c : cases) {
    CommandLine command = ParseCommandLine(c.tail);
    EXPECT_EQ(command.text, c.text) << c.tail;
    EXPECT_EQ(command.word, c.word) << c.tail;
    EXPECT_EQ(command.number, c.number) << c.tail;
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
