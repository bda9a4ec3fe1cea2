// SPDX-License-Identifier: GPL-2.0-or-later
// Reading a text file through a line stream, for the tests of the stream and of the readers that
// must agree with it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace skav::test {

// The texts of the lines of `in` as a line stream hands them over.
inline std::vector<std::string> StreamedLines(std::string_view in) {
  platform::LineStream stream;
  EXPECT_EQ(platform::CodeOf(platform::OpenLineStream(stream, in)), platform::kOk);
  std::vector<std::string> lines;
  platform::StreamLine line;
  while (platform::NextLine(stream, line)) lines.emplace_back(line.text);
  EXPECT_EQ(stream.file.error, platform::kOk);
  return lines;
}

// Every line of `in` copied through a line stream to `out`, created anew.
inline void StreamCopy(std::string_view in, std::string_view out) {
  platform::LineStream stream;
  platform::TextFile to;
  EXPECT_EQ(platform::CodeOf(platform::OpenLineStream(stream, in)), platform::kOk);
  EXPECT_EQ(platform::CodeOf(platform::OpenForWriting(to, out)), platform::kOk);
  platform::LineCopy copy;
  platform::StreamLine line;
  while (platform::NextLine(stream, line))
    EXPECT_EQ(platform::CodeOf(platform::CopyLine(stream, line, to, copy)), platform::kOk);
  EXPECT_EQ(platform::CodeOf(platform::FinishLineCopy(stream, to, copy)), platform::kOk);
  EXPECT_EQ(platform::CodeOf(platform::Close(to)), platform::kOk);
}

}  // namespace skav::test
