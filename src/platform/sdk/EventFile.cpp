#include "platform/sdk/EventFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/LocalFile.h"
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
  if (line.size() > maxBytes_) {
    Log("events: an event of ", line.size(), " bytes is over the file cap of ", maxBytes_,
        "; dropped");
    return false;
  }
  // Only a regular file is the provider's own: anything else in its place (a FIFO would hold the
  // game waiting for a reader) is left alone, and the events go unwritten.
  if (const auto why = WhyNotOwnFile(path_, SIZE_MAX)) {
    if (!refused_) Log("events: ", path_, " refused (", *why, "); its events are not written");
    refused_ = true;
    return false;
  }
  std::error_code ec;
  const auto size = std::filesystem::file_size(path_, ec);
  if (!ec && size + line.size() > maxBytes_) {
    std::filesystem::rename(path_, rotatedPath(), ec);
    if (ec) {
      Log("events: cannot rotate ", path_, ": ", ec.message(), "; starting it again");
      std::filesystem::remove(path_, ec);
    }
  }
  std::string why;
  const int fd = OpenOwnFile(path_, O_WRONLY | O_APPEND | O_CREAT, &why);
  if (fd < 0) {
    if (!refused_) Log("events: cannot open ", path_, " (", why, ")");
    refused_ = true;
    return false;
  }
  size_t written = 0;
  while (written < line.size()) {
    const ssize_t n = ::write(fd, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  const bool ok = ::close(fd) == 0 && written == line.size();
  if (!ok) {
    Log("events: cannot write ", path_);
    return false;
  }
  refused_ = false;
  return true;
}

}  // namespace upward
