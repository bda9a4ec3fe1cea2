// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/host_names.h"

#include "support/support.h"

namespace skav {
namespace {

// Each case: the host name's bytes and what a line shows of them.
TEST(ShownHostName, ControlsAndBrokenBytesBecomeQuestionMarks) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"fsxnet_weekly_nodelist.zip", "fsxnet_weekly_nodelist.zip"},
      {"weekly news.zip", "weekly news.zip"},
      {"caf\xC3\xA9.zip", "caf\xC3\xA9.zip"},                 // é, two bytes
      {"\xE2\x82\xAC" "5.zip", "\xE2\x82\xAC" "5.zip"},       // €, three bytes
      {"\xF0\x9F\x93\xA6.zip", "\xF0\x9F\x93\xA6.zip"},       // a four-byte character
      {"two\nlines.zip", "two?lines.zip"},
      {"cr\r.zip", "cr?.zip"},
      {"\x1B[2J\x07.zip", "?[2J?.zip"},                       // escape sequence and bell
      {"del\x7F.zip", "del?.zip"},
      {"csi\xC2\x9B" "0m.zip", "csi?0m.zip"},                 // C1 control U+009B, encoded
      {"nbsp\xC2\xA0.zip", "nbsp\xC2\xA0.zip"},               // U+00A0 is no control
      {"sep\xE2\x80\xA8.zip", "sep?.zip"},                    // U+2028 line separator
      {"raw\x9B" "0m.zip", "raw?0m.zip"},                     // a lone byte of no character
      {"cp437\x82\xA0.zip", "cp437??.zip"},
      {"cut\xC3", "cut?"},                                    // a sequence cut short
      {"\xC3(x", "?(x"},
      {"\xC0\xAF", "??"},                                     // an overlong "/"
      {"\xED\xA0\x80", "???"},                                // a surrogate
      {"\xF4\x90\x80\x80", "????"},                           // past U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(ShownHostName(c.name), c.shown) << c.name;
}

class HostNameNoteTest : public test::PlatformTest {};

TEST_F(HostNameNoteTest, OnlyAPathThroughAnAliasHasANote) {
  test::MakeDirs(Path("IN"));
  for (const char* name : {"fsxnet_weekly_nodelist.zip", "GAMES.ZIP", "games.zip", "fsxinfo.zip",
                           "bell\x07.zip"})
    test::WriteFile(Path("IN/") + name, name);
  const struct {
    const char* path;
    const char* note;
  } cases[] = {
      {"C:\\IN\\FSXN~476.ZIP", " (host name: fsxnet_weekly_nodelist.zip)"},
      {"C:\\IN\\game~464.zip", " (host name: games.zip)"},  // a case twin, in any letter case
      {"C:\\IN\\BELL~122.ZIP", " (host name: bell?.zip)"},
      {"C:\\IN\\GAMES.ZIP", ""},
      {"C:\\IN\\FSXINFO.ZIP", ""},  // the upper-cased host name is no alias
      {"C:\\IN\\fsxnet_weekly_nodelist.zip", ""},
      {"C:\\IN\\FSXN~477.ZIP", ""},  // reaches nothing
  };
  for (const auto& c : cases) EXPECT_EQ(HostNameNote(c.path), c.note) << c.path;
}

}  // namespace
}  // namespace skav
