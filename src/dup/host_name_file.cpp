// SPDX-License-Identifier: GPL-2.0-or-later
// The host-name file beside the index: its entries, appended one at a time before their records,
// and its purge, which writes it anew beside itself and puts it in place in one step.
#include <charconv>

#include "dup/dup_internal.h"
#include "services/own_files.h"

namespace skav {

namespace {

using platform::Must;

constexpr size_t kRecordWidth = 79;
constexpr char kHex[] = "0123456789ABCDEF";

bool Plain(unsigned char c) { return c > ' ' && c <= '~' && c != '%'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The host name as it was before it was written: false for a "%" not followed by two hex digits.
bool Decoded(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    int high = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
    int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
    if (high < 0 || low < 0) return false;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

}  // namespace

std::string HostNameEntry(std::string_view record, std::string_view hostName) {
  std::string entry(record);
  entry += " " + std::to_string(hostName.size()) + " ";
  for (char c : hostName) {
    auto byte = static_cast<unsigned char>(c);
    if (Plain(byte)) {
      entry += c;
    } else {
      entry += '%';
      entry += kHex[byte >> 4];
      entry += kHex[byte & 15];
    }
  }
  return entry;
}

bool ReadHostNameEntry(std::string_view line, std::string& record, std::string& hostName) {
  if (line.size() < kRecordWidth + 4 || line[kRecordWidth] != ' ') return false;
  std::string_view rest = line.substr(kRecordWidth + 1);
  size_t blank = rest.find(' ');
  if (blank == std::string_view::npos || blank == 0) return false;
  size_t length = 0;
  auto [end, error] = std::from_chars(rest.data(), rest.data() + blank, length);
  if (error != std::errc() || end != rest.data() + blank) return false;
  // A line cut short (a full disk, a killed run) has fewer bytes than it says.
  if (!Decoded(rest.substr(blank + 1), hostName) || hostName.size() != length || length == 0)
    return false;
  record = std::string(line.substr(0, kRecordWidth));
  return true;
}

void AppendHostNameEntry(const std::string& index, std::string_view record,
                         std::string_view hostName) {
  const std::string path = HostNameFilePath(index);
  platform::TextFile out;
  Must(platform::OpenForAppending(out, path));
  Must(platform::WriteLine(out, HostNameEntry(record, hostName)));
  Must(platform::Close(out));
}

namespace {

// An entry the purge keeps: a whole entry of a record the purge keeps, and not the line just
// before it again (a run killed after writing it and the next run write the same line).
bool KeepsEntry(const std::string& line, const std::string& previous, long long purgeAge,
                long long limit) {
  std::string record, hostName;
  return line != previous && ReadHostNameEntry(line, record, hostName) &&
         KeepsRecord(record, purgeAge, limit);
}

// Calls `visit` with each line and whether the purge keeps it, in order; false when the file is
// missing.
template <typename Visit>
bool VisitEntries(const std::string& path, long long purgeAge, long long limit, Visit visit) {
  platform::TextFile in;
  std::optional<platform::Failure> opened = platform::OpenForReading(in, path);
  if (platform::CodeOf(opened) == platform::kFileNotFound) return false;
  Must(opened);
  std::string line, previous;
  while (platform::ReadLine(in, line)) {
    visit(line, KeepsEntry(line, previous, purgeAge, limit));
    previous.swap(line);
  }
  Must(in.error, "reading", path);
  platform::Close(in);
  return true;
}

}  // namespace

void PurgeHostNames(const std::string& index, long long purgeAge, long long limit) {
  const std::string path = HostNameFilePath(index);
  // A first reading finds whether anything goes, so that the file is written only then and
  // neither reading holds more than a line.
  bool dropped = false;
  if (!VisitEntries(path, purgeAge, limit, [&](const std::string&, bool keep) {
        dropped = dropped || !keep;
      }) ||
      !dropped)
    return;
  platform::TextFile out;
  std::string scratch;
  Must(platform::OpenScratchFile(out, path, scratch));
  VisitEntries(path, purgeAge, limit, [&](const std::string& line, bool keep) {
    if (keep) Must(platform::WriteLine(out, line));
  });
  Must(platform::Close(out));
  Must(platform::CommitFile(scratch, path));
}

}  // namespace skav
