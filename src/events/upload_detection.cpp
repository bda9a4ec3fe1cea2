// Upload detection: a new upload list is noticed by its directory entry (its listing line),
// which differs from the entry of the latest record in the upload master log. A new list whose
// first line looks like a file name is recorded there and handed on as "S-UPLD.TMP".
#include "config/config.h"
#include "events/events.h"
#include "services/listing.h"
#include "services/system_log.h"
#include "services/text.h"

namespace skav {

using platform::Must;

const std::string kUploadSeparator = std::string(43, '=') + "   ";

namespace {

constexpr size_t kLongestFirstLine = 13;

// The trial opening: any failure (no file, an empty or bad path, no drive) means no list.
bool UploadListOpens() {
  platform::TextFile file;
  if (platform::OpenForReading(file, ctx.settings.UPLD_FILE) != platform::kOk) return false;
  platform::Close(file);
  return true;
}

// Erases the "Searching for" line; the next output starts in its first column.
void EraseSearchingLine() {
  platform::Locate(platform::CursorRow(), 1);
  platform::Print(std::string(75, ' '));
  platform::Locate(platform::CursorRow(), 1);
}

void RefuseUploadList() {
  const std::string line = UploadCopyPath() + " Bad - Will not log...";
  WriteSystemLog(" " + line);
  platform::PrintLine();
  platform::PrintLine(line);
}

// A new list was found: logged, announced, copied, and then recorded or refused.
bool TakeNewList(const std::string& entry) {
  ctx.upload.newListFound = true;
  WriteSystemLog(" Found new " + ctx.settings.UPLD_FILE);
  WriteSystemLog(" " + entry);
  platform::PrintLine("  NEW");
  CopyUploadList();
  if (!UploadListAcceptable()) {
    RefuseUploadList();
    return false;
  }
  AppendUploadRecord(entry);
  ctx.upload.newListAccepted = true;
  return true;
}

}  // namespace

std::string UploadCopyPath() { return ctx.settings.INDEX_DIR + "S-UPLD.TMP"; }

std::string RememberedUploadEntry() {
  const std::string& path = ctx.settings.UploadLogPath;
  MakeSureExists(path);
  platform::TextFile log;
  Must(platform::OpenForReading(log, path), "opening", path);
  std::string entry, previous, line;
  while (platform::ReadLine(log, line)) {
    if (line == kUploadSeparator) entry = previous;
    previous.swap(line);
  }
  Must(log.error, "reading", path);
  platform::Close(log);
  return entry;
}

std::string CurrentUploadEntry() {
  RunListingDir(ctx.settings.UPLD_FILE);
  const std::vector<std::string> lines = BuildDirListing();
  std::string entry = lines.empty() ? std::string() : lines.back();
  const std::string listing = ListingPath();
  Must(platform::DeleteFile(listing), "deleting", listing);
  return entry;
}

void CopyUploadList() {
  platform::RunCommand("COPY " + ctx.settings.UPLD_FILE + " " + UploadCopyPath() + " > NUL");
}

bool UploadListAcceptable() {
  const std::string copy = UploadCopyPath();
  platform::TextFile file;
  Must(platform::OpenForReading(file, copy), "opening", copy);
  std::string first;
  if (!platform::ReadLine(file, first)) first.clear();
  Must(file.error, "reading", copy);
  platform::Close(file);
  return first.size() <= kLongestFirstLine;
}

void AppendUploadRecord(const std::string& entry) {
  const std::string& path = ctx.settings.UploadLogPath;
  const std::string copy = UploadCopyPath();
  platform::TextFile log, list;
  Must(platform::OpenForReading(list, copy), "opening", copy);
  Must(platform::OpenForAppending(log, path), "opening", path);
  for (const std::string& line : {std::string(" "), entry, kUploadSeparator})
    Must(platform::WriteLine(log, line), "writing", path);
  std::string line;
  while (platform::ReadLine(list, line)) Must(platform::WriteLine(log, line), "writing", path);
  Must(list.error, "reading", copy);
  platform::Close(list);
  Must(platform::Close(log), "closing", path);
}

bool DetectUpload() {
  platform::Print("Searching for " + ctx.settings.UPLD_FILE);
  const std::string remembered = RememberedUploadEntry();
  if (!UploadListOpens()) {
    platform::EndTextLine();  // the screen line stays open; what follows is another line
    return false;
  }
  const std::string current = CurrentUploadEntry();
  if (current == remembered) {
    EraseSearchingLine();
    return false;
  }
  return TakeNewList(current);
}

}  // namespace skav
