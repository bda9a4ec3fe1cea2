// SPDX-License-Identifier: GPL-2.0-or-later
// Unit tests of the duplicate check: drive C with IN, HOLD, SAFE and IDX, the settings of a DUP
// run naming them, today computed from a fixed clock (a Saturday), and the system log open.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "dup/dup_internal.h"
#include "platform/platform.h"
#include "services/calendar.h"
#include "services/system_log.h"
#include "support/run_state.h"

namespace skav::test {

// The command line and settings of a DUP run over C:\IN, C:\HOLD, C:\SAFE and C:\IDX, as the
// DUP tests on disk and in memory share them.
inline void UseDupSettings() {
  test::Switches() = ParseCommandLine("DUP");
  test::Settings().DirLayout = "M62";
  test::Settings().SATELITE_IN = "C:\\IN\\";
  test::Settings().HOLD_DIR = "C:\\HOLD\\";
  test::Settings().TOSS_DIR = "C:\\HOLD\\";
  test::Settings().SAFE_DIR = "C:\\SAFE\\";
  test::Settings().INDEX_DIR = "C:\\IDX\\";
  test::Settings().IndexFile = "C:\\IDX\\SKAV.IDX";
}

class DupTest : public RunStateTest {
 protected:
  void SetUp() override {
    RunStateTest::SetUp();
    StartDay("02-12-1994 14:05:09");
    for (const char* dir : {"IN", "HOLD", "SAFE", "IDX"}) MakeDirs(Path(dir));
    UseDupSettings();
    ASSERT_EQ(platform::CodeOf(platform::OpenForAppending(ctx.systemLog, "C:\\SKAV.LOG")), platform::kOk);
  }

  // The DUP run's state afresh, as RunDup starts each run.
  void FreshDupRun() {
    std::destroy_at(&run);
    std::construct_at(&run);
  }

  DupRun run;

  // The platform's clock set to `clock` (the files stay) and today's values computed from it.
  void StartDay(const std::string& clock) {
    InitWith({"SKAV_CLOCK=" + clock});
    ComputeToday();
  }

  // A text file of CR LF lines under the scratch root.
  void WriteLines(const std::string& relative, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    WriteFile(Path(relative), text);
  }

  std::vector<std::string> FileLines(const std::string& relative) {
    return Lines(ReadFile(Path(relative)));
  }

  // The system log so far.
  std::vector<std::string> LogLines() {
    platform::Close(ctx.systemLog);
    std::vector<std::string> lines = FileLines("SKAV.LOG");
    platform::OpenForAppending(ctx.systemLog, "C:\\SKAV.LOG");
    return lines;
  }

  // The screen rows from `first` to `last`, trailing blanks removed.
  static std::vector<std::string> Rows(int first, int last) {
    std::vector<std::string> rows;
    for (int row = first; row <= last; ++row) rows.push_back(platform::ScreenRow(row));
    return rows;
  }
};

// A record as a run on `date` (mm-dd-yy) writes it, with any listing line and kind.
inline std::string RecordOn(const std::string& listingLine, const std::string& date,
                            const std::string& kind = "  New  ",
                            const std::string& dayName = "Saturday ") {
  return listingLine + kind + dayName + "  " + date + "  14:05:09";
}

// A listing line: the name in 12 columns, the size in 14, the date and time.
inline std::string ListingLine(const std::string& name, const std::string& size,
                               const std::string& date = "02-10-94",
                               const std::string& time = "14:05") {
  std::string line = name + std::string(12 - name.size(), ' ');
  line += std::string(14 - size.size(), ' ') + size;
  return line + " " + date + "  " + time + " ";
}

}  // namespace skav::test
