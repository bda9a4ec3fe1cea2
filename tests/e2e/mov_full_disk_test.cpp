// SPDX-License-Identifier: GPL-2.0-or-later
// MOV -fTIC -p with INDEX_DIR on a small file system that fills up while the posting message
// grows: the run stops posting where the disk is full, and a run after room was made announces
// every pair exactly once, in a message without a line cut short or run together.
#include <sys/mount.h>

#include "mov_support.h"
#include "platform/isolation.h"

namespace skav {
namespace {

using Lines = test::LineList;

constexpr int kPairs = 200;

std::string Numbered(const char* prefix, int i) {
  std::string digits = std::to_string(i);
  return prefix + std::string(7 - digits.size(), '0') + digits;
}

std::string TicText(int i) {
  return "Area TESTS\r\nFile " + Numbered("D", i) + ".ZIP\r\nDesc Description of " +
         Numbered("D", i) + "\r\n";
}

// Two digits with a leading zero.
std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

void HoldPairs(test::MovBbs& bbs) {
  for (int i = 1; i <= kPairs; ++i) {
    std::string when = "01-01-1994 " + Two(8 + i / 60) + ":" + Two(i % 60);
    bbs.Put("BBS/HOLD/" + Numbered("T", i) + ".TIC", TicText(i), when);
    bbs.Put("BBS/HOLD/" + Numbered("D", i) + ".ZIP", "data " + std::to_string(i), when);
  }
}

// The message as one uninterrupted run writes it: header, an entry per pair in date order, total.
Lines WholeMessage() {
  Lines message = {std::string(29, ' ') + "The Test BBS",
                   std::string(12, ' ') + "The following files were received on 02-12-1994",
                   std::string(70, '-')};
  for (int i = 1; i <= kPairs; ++i) {
    // "File: D0000001.ZIP" reaches column 18: 10 blanks to column 28, then 28 more.
    message.insert(message.end(),
                   {"File: " + Numbered("D", i) + ".ZIP" + std::string(38, ' ') + "Area: TESTS",
                    "Desc: DESCRIPTION OF " + Numbered("D", i), std::string(70, '.')});
  }
  message.insert(message.end(), {"Total number of files 200 ", " "});
  return message;
}

TEST(MovFullDisk, EveryPairAnnouncedOnceAfterTheIndexDirectoryFilledUp) {
  test::MovBbs bbs;
  HoldPairs(bbs);
  const std::vector<std::string> arguments = {"MOV", "-FTIC", "-P"};
  std::string result = test::InChild([&] {
    if (!test::MountSmallDisk(bbs.Host("BBS/IDX"), "28k")) return std::string("not here");
    test::RunResult full = bbs.Run(arguments);
    std::string text = std::to_string(full.status) + "\n";
    Lines log = bbs.LogLines();
    bool stopped = std::any_of(log.begin(), log.end(), [](const std::string& line) {
      return line.find("Op=Stop Posting stopped: Disk full (61)") != std::string::npos;
    });
    text += stopped ? "stopped\n" : "never full\n";
    if (mount(nullptr, bbs.Host("BBS/IDX").c_str(), nullptr, MS_REMOUNT, "size=1m") != 0)
      return std::string("no remount");
    test::RunResult after = bbs.Run(arguments);
    text += std::to_string(after.status) + "\n";
    for (const std::string& line : bbs.FileLines("BBS/IDX/STIC.MSG")) text += line + "\n";
    return text;
  });
  if (result == "not here") GTEST_SKIP() << "no tmpfs mount here";
  Lines lines = test::ScreenLines(result);
  ASSERT_GE(lines.size(), 3u) << result;
  EXPECT_EQ(lines[0], "0");
  EXPECT_EQ(lines[1], "stopped");
  EXPECT_EQ(lines[2], "0");
  Lines message(lines.begin() + 3, lines.end());
  if (!message.empty() && message.back().empty()) message.pop_back();  // the text's last LF
  Lines expected = WholeMessage();
  ASSERT_EQ(message.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(message[i], expected[i]) << "line " << i + 1;
  for (int i = 1; i <= kPairs; ++i) {
    EXPECT_TRUE(bbs.Exists("BBS/TOSS/" + Numbered("T", i) + ".TIC")) << i;
    EXPECT_TRUE(bbs.Exists("BBS/TOSS/" + Numbered("D", i) + ".ZIP")) << i;
  }
}

}  // namespace
}  // namespace skav
