#include "app/app.h"
#include "config/config.h"
#include "support/run_state.h"

namespace skav {
namespace {

class SwitchTest : public test::RunStateTest {};

TEST_F(SwitchTest, HasSwitchAndSwitchValue) {
  const struct {
    const char* tail;
    const char* text;
    bool has;
    const char* value;
  } cases[] = {
      {"DUP5 -oC:\\IN -k", " -O", true, "C:\\IN"},  // upper-cased like the whole line
      {"DUP5 -oC:\\IN -k", " -K", true, ""},
      {"DUP5 -o C:\\IN", " -O", true, ""},          // the blank ends the value
      {"DUP5 -o", " -O", true, ""},                 // so does the end of the line
      {"DUP -oA -oB", " -O", true, "A"},            // only the first counts
      {"DUP -oA -oB", " -X", false, ""},            // absent
      {"-k DUP", " -K", false, ""},                 // the first word is never a switch
      {"DUP-k", " -K", false, ""},
      {"MOV -fTIC -p", " -F", true, "TIC"},
      {"DUP -dosM50", " -DOS", true, "M50"},
  };
  for (const auto& c : cases) {
    ReadCommandLine(c.tail);
    EXPECT_EQ(HasSwitch(c.text), c.has) << c.tail << c.text;
    EXPECT_EQ(SwitchValue(c.text), c.value) << c.tail << c.text;
  }
}

TEST_F(SwitchTest, CommandLineLosesLeadingBlanksOnly) {
  ReadCommandLine("   dup5 -k  ");
  EXPECT_EQ(ctx.settings.CommandLine, "DUP5 -K  ");
  ReadCommandLine("mov \xe4x");
  EXPECT_EQ(ctx.settings.CommandLine, "MOV \xe4X");  // only a-z change
}

TEST(WithTrailingBackslash, AddsOneWhenMissing) {
  EXPECT_EQ(WithTrailingBackslash(""), "\\");
  EXPECT_EQ(WithTrailingBackslash("C:\\X"), "C:\\X\\");
  EXPECT_EQ(WithTrailingBackslash("C:\\X\\"), "C:\\X\\");
  EXPECT_EQ(WithTrailingBackslash("/SRV/BBS/"), "/SRV/BBS/");  // a host path's separator
  EXPECT_EQ(WithTrailingBackslash("/SRV/BBS"), "/SRV/BBS\\");
}

}  // namespace
}  // namespace skav
