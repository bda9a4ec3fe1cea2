// SPDX-License-Identifier: GPL-2.0-or-later
// The lines of the host-name file beside the index: any host name written with a record reads
// back exactly, and any line read as an entry is written again as the same entry, its host name
// in printable characters alone.
#include <string>

#include "dup/dup_internal.h"
#include "fuzz_support.h"

namespace skav {
namespace {

constexpr size_t kRecordWidth = 79;

void CheckWrittenEntry(std::string_view record, std::string_view hostName) {
  std::string entry = HostNameEntry(record, hostName);
  for (char c : entry.substr(kRecordWidth))
    fuzz::Require(c >= ' ' && c <= '~', "an entry's host name is written in printable characters");
  std::string readRecord, readHostName;
  bool read = ReadHostNameEntry(entry, readRecord, readHostName);
  fuzz::Require(read == !hostName.empty(), "an entry with a host name reads back");
  if (!read) return;
  fuzz::Require(readRecord == record, "the record reads back");
  fuzz::Require(readHostName == hostName, "the host name reads back");
}

}  // namespace
}  // namespace skav

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace skav;
  std::string_view input = fuzz::InputText(data, size);
  std::string record(input.substr(0, kRecordWidth));
  record.resize(kRecordWidth, ' ');
  CheckWrittenEntry(record, input.size() > kRecordWidth ? input.substr(kRecordWidth) : "");
  std::string readRecord, readHostName;
  if (ReadHostNameEntry(input, readRecord, readHostName)) {
    fuzz::Require(readRecord.size() == kRecordWidth, "an entry's record is 79 characters");
    CheckWrittenEntry(readRecord, readHostName);
  }
  return 0;
}
