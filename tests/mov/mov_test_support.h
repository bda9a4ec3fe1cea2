// SPDX-License-Identifier: GPL-2.0-or-later
// Shared set-up of the MOV unit tests: drive C is the scratch directory with HOLD, TOSS, SAFE
// and IDX, drive D a second scratch tree with TOSS and SAFE; the clock stands at 14:05 on
// 02-12-1994; the system log (C:\SKAV.LOG) and the MOV log (C:\SMOV.LOG) are open.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "mov/mov.h"
#include "mov/mov_internal.h"
#include "services/system_log.h"
#include "support/run_state.h"

namespace skav::test {

class MovTest : public RunStateTest {
 protected:
  void SetUp() override {
    RunStateTest::SetUp();
    for (const char* dir : {"HOLD", "TOSS", "SAFE", "IDX", "D/TOSS", "D/SAFE"}) MakeDirs(Path(dir));
    InitWith({"SKAV_CLOCK=02-12-1994 14:05:00", "SKAV_DRIVE_D=" + Path("D")});
    test::Switches() = ParseCommandLine("MOV");
    test::Settings().HOLD_DIR = "C:\\HOLD\\";
    test::Settings().TOSS_DIR = "C:\\TOSS\\";
    test::Settings().SAFE_DIR = "C:\\SAFE\\";
    test::Settings().INDEX_DIR = "C:\\IDX\\";
    test::Settings().MovLogPath = "C:\\SMOV.LOG";
    ASSERT_EQ(platform::CodeOf(platform::OpenForAppending(ctx.systemLog, "C:\\SKAV.LOG")), platform::kOk);
    pass = std::make_unique<MovRun>();
    ASSERT_EQ(platform::CodeOf(platform::OpenForAppending(pass->movLog, "C:\\SMOV.LOG")), platform::kOk);
  }
  // The pass the steps under test belong to, with the switches of the command line as it is now.
  MovRun& Run() {
    TakeSwitches(*pass);
    return *pass;
  }
  // TransferFile within that pass.
  TransferResult Transfer(std::string_view origination, std::string_view destination,
                          std::string_view name, std::string_view logText,
                          const std::string* aliasedHostName = nullptr,
                          const std::string* arrivalName = nullptr) {
    return TransferFile(Run(), origination, destination, name, logText, aliasedHostName,
                        arrivalName);
  }
  std::unique_ptr<MovRun> pass;
  // A fresh start for the next case of a table: the scratch tree emptied and set up again.
  void Fresh() {
    TearDown();
    for (const auto& entry : std::filesystem::directory_iterator(scratch.root))
      std::filesystem::remove_all(entry.path());
    SetUp();
  }
  // The lines of a file of the scratch tree, with the logs closed first.
  std::vector<std::string> FileLines(const std::string& relative) {
    platform::Close(ctx.systemLog);
    if (pass) platform::Close(pass->movLog);
    return Exists(Path(relative)) ? Lines(ReadFile(Path(relative))) : std::vector<std::string>{};
  }
  // The screen rows up to the last one written, trailing blanks removed.
  static std::vector<std::string> ScreenRows() {
    std::vector<std::string> rows;
    for (int row = 1; row <= platform::kScreenRows; ++row) rows.push_back(platform::ScreenRow(row));
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }
  // Screen lines as the 80-column screen shows them: a longer line goes on in the next row.
  static std::vector<std::string> Rows(const std::vector<std::string>& lines) {
    std::vector<std::string> rows;
    for (const std::string& line : lines) {
      size_t at = 0;
      do {
        rows.push_back(line.substr(at, platform::kScreenColumns));
        at += platform::kScreenColumns;
      } while (at < line.size());
    }
    return rows;
  }
};

}  // namespace skav::test
