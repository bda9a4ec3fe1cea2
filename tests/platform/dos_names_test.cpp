// SPDX-License-Identifier: GPL-2.0-or-later
// Which host names are their own DOS names: BASE or BASE.EXT of the DOS character set.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <string>

namespace skav::platform {
namespace {

TEST(DosNames, EightDotThreeOfTheDosCharacters) {
  const struct {
    const char* name;
    bool dos;
  } cases[] = {
      {"A", true},
      {"NODELIST.A45", true},
      {"ABCDEFGH", true},
      {"ABCDEFGHI", false},      // a base of nine
      {"A.BCDE", false},         // an extension of four
      {"A.BCD", true},
      {"A.", false},             // a dot with nothing after it
      {".A", false},             // nothing before the dot
      {"A.B.C", false},          // two dots
      {"", false},
      {"lower.zip", true},       // letter case is the lookup's business
      {"!#$%&'(.)-@", true},     // the special characters, each of them
      {"^_`{}~.~", true},
      {"A B.ZIP", false},        // a blank
      {"A+B.ZIP", false},
      {"\xc3\x89T\xc3\x89.ZIP", false},  // bytes of UTF-8
      {"TAB\t.ZIP", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDosName(c.name), c.dos) << c.name;
  EXPECT_FALSE(IsDosName(std::string("A\0B", 3)));
}

}  // namespace
}  // namespace skav::platform
