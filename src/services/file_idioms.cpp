#include "services/file_idioms.h"

#include "platform/platform.h"

namespace skav {

using platform::Must;

void MakeSureExists(std::string_view path) {
  platform::TextFile file;
  Must(platform::OpenForAppending(file, path), "opening", path);
  Must(platform::Close(file), "closing", path);
}

void DeleteMaybeMissing(std::string_view path) {
  MakeSureExists(path);
  Must(platform::DeleteFile(path), "deleting", path);
}

}  // namespace skav
