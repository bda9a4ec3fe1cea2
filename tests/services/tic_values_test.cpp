// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/tic_values.h"

#include <gtest/gtest.h>

namespace skav {
namespace {

// Checks the values a TIC file carries: DOS file masks matched against names, which masks are
// acceptable, and the reading of CRC and size texts. The cases pin down the DOS rules, where base
// name and extension are matched separately and case does not count.
TEST(TicValues, DosMasks) {
  const struct {
    const char* mask;
    const char* name;
    bool matches;
  } cases[] = {
      {"NODELIST.*", "nodelist.a45", true}, {"NODELIST.A??", "NODELIST.A45", true},
      {"NODELIST.A??", "NODELIST.A4", true},  // "?" matches nothing at the end
      {"NODELIST.A?", "NODELIST.A45", false}, {"*.*", "README", true},
      {"*", "README", true},                  {"*", "README.TXT", false},
      {"NODE*.A45", "NODELIST.A45", true},    {"NODE.A45", "NODELIST.A45", false},
      {"NODELIST.A45", "NODELIST.A46", false}, {"A.B.ZIP", "A.B.ZIP", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchesDosMask(c.mask, c.name), c.matches) << c.mask << " " << c.name;
}

TEST(TicValues, MasksAndNumbers) {
  for (const char* mask : {"FSXINFO.ZIP", "*.*", "????????.???", "A"})
    EXPECT_TRUE(IsDosFileMask(mask)) << mask;
  // Refused are an empty mask, a drive, dots alone, path separators, a base name over eight
  // characters, and blanks or tabs.
  for (const char* mask : {"", "C:X.ZIP", "..", "A\\B", "A/B", "INFORMATION.ZIP", "A B", "A\tB"})
    EXPECT_FALSE(IsDosFileMask(mask)) << mask;
  uint32_t crc = 0;
  // Up to eight hex digits are read; CrcText pads them back to eight in upper case.
  EXPECT_TRUE(ParseTicCrc("a9ae5", crc));
  EXPECT_EQ(CrcText(crc), "000A9AE5");
  EXPECT_FALSE(ParseTicCrc("123456789", crc));
  uint64_t size = 0;
  EXPECT_TRUE(ParseTicSize("7705", size));
  EXPECT_EQ(size, 7705u);
  EXPECT_FALSE(ParseTicSize("-1", size));
}

}  // namespace
}  // namespace skav
