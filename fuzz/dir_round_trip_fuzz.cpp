// SPDX-License-Identifier: GPL-2.0-or-later
// The whole way of a directory listing, in each of the four layouts: files with the names,
// sizes, dates and times that the input spells (8.3 names, and long names of any bytes that get
// DOS aliases) are listed by the built-in DIR as the DOS of that layout prints them, and
// BuildDirListing must give each file the one listing line its facts call for, under its own
// DOS name, the same listing whatever the layout; each name listed reaches its own file.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "services/listing.h"

namespace skav {
namespace {

constexpr char kDosCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&'()-@^_`{}~";

std::string DosName(FuzzedDataProvider& input) {
  auto part = [&](size_t least, size_t most) {
    std::string text(input.ConsumeIntegralInRange(least, most), ' ');
    for (char& c : text) c = input.PickValueInArray(kDosCharacters);  // the final NUL too
    return text;
  };
  std::string base = part(1, 8);
  std::string ext = part(0, 3);
  return ext.empty() ? base : base + "." + ext;
}

// A host name that is no DOS name: lower case, blanks, dots, "~", UTF-8 and control bytes.
std::string LongName(FuzzedDataProvider& input) {
  static constexpr char kBytes[] = "abcXYZ019 .~_+,;[\xC3\xA9\x01\n\xFF";
  std::string name(input.ConsumeIntegralInRange<size_t>(1, 40), ' ');
  for (char& c : name) c = kBytes[input.ConsumeIntegralInRange<size_t>(0, sizeof kBytes - 2)];
  return name;
}

// A file's modification time from the input, in local time; years 1980 to 2079 have distinct
// two-digit years.
std::time_t FileTime(FuzzedDataProvider& input) {
  std::tm t{};
  t.tm_year = input.ConsumeIntegralInRange(80, 179);
  t.tm_mon = input.ConsumeIntegralInRange(0, 11);
  t.tm_mday = input.ConsumeIntegralInRange(1, 31);
  t.tm_hour = input.ConsumeIntegralInRange(0, 23);
  t.tm_min = input.ConsumeIntegralInRange(0, 59);
  t.tm_isdst = -1;
  return std::mktime(&t);
}

void MakeFile(const std::string& path, uint64_t size, std::time_t modified) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  fuzz::Require(fd >= 0 && ftruncate(fd, static_cast<off_t>(size)) == 0, "making a file");
  close(fd);
  struct timespec times[2] = {{modified, 0}, {modified, 0}};
  fuzz::Require(utimensat(AT_FDCWD, path.c_str(), times, 0) == 0, "setting a file's time");
}

// The listing line of a file: dotted name, size grouped with ",", date and 24-hour time.
std::string ExpectedLine(const std::string& name, uint64_t size, std::time_t modified) {
  std::string digits = std::to_string(size);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  std::tm t{};
  localtime_r(&modified, &t);
  char line[64];
  std::snprintf(line, sizeof line, "%-12s%14s %02d-%02d-%02d  %02d:%02d ", name.c_str(),
                grouped.c_str(), t.tm_mon + 1, t.tm_mday, t.tm_year % 100, t.tm_hour, t.tm_min);
  return line;
}

}  // namespace
}  // namespace skav

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace skav;
  std::vector<std::string> expected;
  std::vector<std::string> first;
  for (std::string_view version :
       {"MS-DOS Version 6.20", "MS-DOS Version 5.00", "MS-DOS Version 3.30", "4DOS 4.02"}) {
    FuzzedDataProvider files(data, size);
    fuzz::InputRun run({"IN/SUB", "IDX"});
    platform::host.settings.dosVersion = std::string(version);
    std::set<std::string> names;
    expected.clear();
    std::vector<std::pair<std::string, uint64_t>> made;  // host name, size
    std::vector<std::time_t> times;
    while (files.remaining_bytes() > 0 && names.size() < 40) {
      bool isLong = files.ConsumeBool();
      std::string name = isLong ? LongName(files) : DosName(files);
      uint64_t length = files.ConsumeIntegralInRange<uint64_t>(0, 999999999);
      std::time_t modified = FileTime(files);
      if (!isLong && !platform::IsDosName(name)) continue;
      if (name.front() == '.' || name.find('/') != std::string::npos) continue;
      if (!names.insert(name).second) continue;
      MakeFile("IN/" + name, length, modified);
      made.emplace_back(name, length);
      times.push_back(modified);
    }
    MakeFile("IN/.hidden file", 1, 0);  // a hidden host file: never listed
    platform::RunCommand("DIR C:\\IN\\ > C:\\IDX\\ASKAVDIR.TMP");
    std::set<std::string> dosNames;
    for (size_t i = 0; i < made.size(); ++i) {
      std::string dosName = platform::DosName("C:\\IN\\" + made[i].first);
      if (dosName.empty()) continue;  // no alias can be formed: never listed
      fuzz::Require(platform::IsDosName(dosName), "a DOS name is a valid 8.3 name");
      fuzz::Require(dosNames.insert(dosName).second, "no two files share one DOS name");
      std::string reached = platform::ResolvePath("C:\\IN\\" + dosName).host;
      std::string own = "/IN/" + made[i].first;
      fuzz::Require(reached.size() >= own.size() &&
                        reached.compare(reached.size() - own.size(), own.size(), own) == 0,
                    "a DOS name reaches its own file");
      expected.push_back(ExpectedLine(dosName, made[i].second, times[i]));
    }
    std::vector<std::string> table = BuildDirListing(platform::DirPrintLayout(), "C:\\IDX\\");
    std::vector<std::string> listed = table;
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    fuzz::RequireSameLines(listed, expected, "each file gets the listing line of its facts");
    if (first.empty()) first = table;
    fuzz::RequireSameLines(table, first, "every layout gives the same listing");
  }
  return 0;
}
