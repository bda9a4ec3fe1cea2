// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/app_internal.h"
#include "support/run_state.h"

namespace skav {
namespace {

using platform::kBrightWhite;
using platform::kGrey;
using platform::ScreenColour;
using test::EndStatus;

// Shows the general help and the help of both commands, then reads single cells back from the
// screen to check where bright white titles give way to grey text. The rows and columns are fixed,
// so moving a line of a help text means changing them here.
class HelpTest : public test::RunStateTest {};

TEST_F(HelpTest, TitlesInBrightWhiteTextInGrey) {
  EXPECT_EQ(EndStatus([] { ShowGeneralHelp(); }), 0);
  EXPECT_EQ(platform::ScreenRow(2), " Usage:     SKAV < command { option } > < switches >");
  // The title " Usage:" fills columns 1 to 7, its leading blank included; column 8 is already
  // grey.
  for (int column = 1; column <= 7; ++column) EXPECT_EQ(ScreenColour(2, column), kBrightWhite);
  EXPECT_EQ(ScreenColour(2, 8), kGrey);
  EXPECT_EQ(ScreenColour(2, 13), kGrey);
  EXPECT_EQ(ScreenColour(4, 2), kBrightWhite);   // " Commands:"
  EXPECT_EQ(ScreenColour(6, 7), kGrey);
  EXPECT_EQ(ScreenColour(9, 2), kBrightWhite);   // " Options:"
  EXPECT_EQ(ScreenColour(14, 10), kBrightWhite);  // " Switches:"
  EXPECT_EQ(ScreenColour(14, 11), kGrey);
  EXPECT_EQ(ScreenColour(14, 17), kGrey);

  for (Command command : {Command::Dup, Command::Mov}) {
    const char* word = command == Command::Dup ? "DUP" : "MOV";
    // The rows below are counted from the top, so the previous help must be gone.
    platform::ClearScreen();
    EXPECT_EQ(EndStatus([command] { ShowCommandHelp(command); }), 0);
    EXPECT_EQ(ScreenColour(2, 2), kBrightWhite) << word;  // " Usage:"
    EXPECT_EQ(ScreenColour(4, 6), kGrey) << word;
    EXPECT_EQ(ScreenColour(8, 2), kBrightWhite) << word;  // " Switches:"
    EXPECT_EQ(ScreenColour(10, 6), kGrey) << word;
    EXPECT_NE(platform::ScreenRow(4).find("SKAV " + std::string(word) + "x <switches>"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace skav
