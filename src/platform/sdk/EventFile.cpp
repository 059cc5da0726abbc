/*
 * Appends JSON events to a size-capped file, which is opened and closed again for each event, so
 * no handle is held between calls.
 */
#include "platform/sdk/EventFile.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/Log.h"

namespace upward {

EventFile::EventFile(std::string path, size_t maxBytes)
    : path_(std::move(path)), maxBytes_(maxBytes < 64 ? 64 : maxBytes) {}

bool EventFile::Append(const nlohmann::json& event) {
  if (path_.empty()) return false;
  // dump() escapes every control character, so one event is always one line; text that is not
  // UTF-8 is replaced rather than thrown on.
  std::string line = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  line += '\n';
  // Such a line would not fit even in an empty file, so rotating could not help.
  if (line.size() > maxBytes_) {
    Log("events: an event of ", line.size(), " bytes is over the file cap of ", maxBytes_,
        "; dropped");
    return false;
  }
  std::error_code ec;
  const auto size = std::filesystem::file_size(path_, ec);
  // A file that does not exist yet sets ec and skips rotation. With a cap of 100, a file of 80
  // bytes rotates before a line of 21 but not of 20.
  if (!ec && size + line.size() > maxBytes_) {
    std::filesystem::rename(path_, rotatedPath(), ec);
    if (ec) {
      Log("events: cannot rotate ", path_, ": ", ec.message(), "; starting it again");
      std::filesystem::remove(path_, ec);
    }
  }
  std::FILE* f = std::fopen(path_.c_str(), "ab");
  if (f == nullptr) {
    Log("events: cannot open ", path_);
    return false;
  }
  const bool ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
  // fclose comes first in the test so the file is closed even after a short write; it also
  // flushes, so a full disk may show only here.
  if (std::fclose(f) != 0 || !ok) {
    Log("events: cannot write ", path_);
    return false;
  }
  return true;
}

}  // namespace upward
