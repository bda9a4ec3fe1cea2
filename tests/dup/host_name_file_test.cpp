// SPDX-License-Identifier: GPL-2.0-or-later
// The host-name file beside the index: its entries as written and read back, lines that are no
// whole entry, and the purge that drops the entries of purged records.
#include <gtest/gtest.h>

#include "dup_fixture.h"
#include "support/power_cut.h"
#include "services/own_files.h"

namespace skav {
namespace {

using test::ListingLine;
using test::RecordOn;

class HostNameFileTest : public test::DupTest {};

const std::string kRecord = RecordOn(ListingLine("REPO~113.ZIP", "3"), "02-11-94");

TEST(HostNameFilePath, BesideTheIndexWithItsOwnExtension) {
  const struct {
    std::string index, expected;
  } cases[] = {
      {"C:\\BBS\\IDX\\SKAV.IDX", "C:\\BBS\\IDX\\SKAV.LFN"},
      {"D:\\OTHER\\MY.DUP", "D:\\OTHER\\MY.LFN"},
      {"C:\\IDX.DIR\\INDEX", "C:\\IDX.DIR\\INDEX.LFN"},  // a dot in a directory is no extension
      {"/srv/bbs/idx/skav.idx", "/srv/bbs/idx/skav.LFN"},
  };
  for (const auto& c : cases) EXPECT_EQ(HostNameFilePath(c.index), c.expected) << c.index;
}

TEST_F(HostNameFileTest, EntriesAreReadBackExactly) {
  const struct {
    std::string hostName, written;
  } cases[] = {
      {"report_20_final.zip", " 19 report_20_final.zip"},
      {"weekly news.zip", " 15 weekly%20news.zip"},
      {"100%.zip", " 8 100%25.zip"},
      {"caf\xC3\xA9.zip", " 9 caf%C3%A9.zip"},
      {"a\r\nb\x1A.zip", " 9 a%0D%0Ab%1A.zip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(HostNameEntry(kRecord, c.hostName), kRecord + c.written);
    std::string record, hostName;
    ASSERT_TRUE(ReadHostNameEntry(kRecord + c.written, record, hostName));
    EXPECT_EQ(record, kRecord);
    EXPECT_EQ(hostName, c.hostName);
  }
}

TEST_F(HostNameFileTest, ALineThatIsNoWholeEntryIsNone) {
  for (const std::string& line : {
           kRecord + " 19 report_20_final.z",  // cut short
           kRecord + " 19 ",
           kRecord + " 19",
           kRecord + " 5 caf%C3",  // "%" without two hex digits
           kRecord + " 3 a%4",
           kRecord + " x report",
           kRecord + " 0 ",
           kRecord.substr(0, 70) + " 6 report",  // no whole record
       }) {
    std::string record, hostName;
    EXPECT_FALSE(ReadHostNameEntry(line, record, hostName)) << line;
  }
}

// DUP5 on 02-12-94 keeps the records of the days after 02-07-94; an entry written twice in a row
// (a killed run's, written again by the next run) stays once, and a line that is no entry goes.
TEST_F(HostNameFileTest, ThePurgeDropsTheEntriesOfPurgedRecordsAndRepeatedOnes) {
  const std::string young = HostNameEntry(kRecord, "report_20_final.zip");
  const std::string aged =
      HostNameEntry(RecordOn(ListingLine("REPO~114.ZIP", "3"), "02-07-94"), "report_32_final.zip");
  const std::string edge =
      HostNameEntry(RecordOn(ListingLine("REPO~115.ZIP", "3"), "02-08-94"), "report_47_final.zip");
  WriteLines("IDX/SKAV.LFN", {young, young, aged, "REPO~116.ZIP cut", edge});
  PurgeHostNames("C:\\IDX\\SKAV.IDX", 5, ctx.today.JulianDay - 5);
  EXPECT_EQ(FileLines("IDX/SKAV.LFN"), (std::vector<std::string>{young, edge}));
  // Nothing to drop: the file stays as it is, not written again.
  uint64_t inode = platform::GetFileInfo("C:\\IDX\\SKAV.LFN").inode;
  PurgeHostNames("C:\\IDX\\SKAV.IDX", 5, ctx.today.JulianDay - 5);
  EXPECT_EQ(platform::GetFileInfo("C:\\IDX\\SKAV.LFN").inode, inode);
  EXPECT_EQ(FileLines("IDX/SKAV.LFN"), (std::vector<std::string>{young, edge}));
  // DUP0 keeps every record, and so every entry.
  WriteLines("IDX/SKAV.LFN", {aged});
  PurgeHostNames("C:\\IDX\\SKAV.IDX", 0, ctx.today.JulianDay);
  EXPECT_EQ(FileLines("IDX/SKAV.LFN"), (std::vector<std::string>{aged}));
}

// The purged file takes the old one's place as a commit: a power cut right after it, where the
// file system commits names before bytes, leaves the purged entries, not an empty file.
TEST_F(HostNameFileTest, APowerCutAfterThePurgeKeepsTheEntries) {
  const std::string young = HostNameEntry(kRecord, "report_20_final.zip");
  const std::string aged =
      HostNameEntry(RecordOn(ListingLine("REPO~114.ZIP", "3"), "02-07-94"), "report_32_final.zip");
  WriteLines("IDX/SKAV.LFN", {young, aged});
  test::WatchForPowerCut({.namesAtOnce = true, .syncsWork = true});
  PurgeHostNames("C:\\IDX\\SKAV.IDX", 5, ctx.today.JulianDay - 5);
  test::CutPower();
  test::StopWatchingForPowerCut();
  EXPECT_EQ(FileLines("IDX/SKAV.LFN"), (std::vector<std::string>{young}));
}

}  // namespace
}  // namespace skav
