#pragma once
// The file a local SDK provider writes its events to: one JSON object a line, appended, the file
// kept under a size cap by rotating it to "<name>.1" (the one older file kept) when the next line
// would pass the cap. So the per-user folder never holds more than twice the cap per provider.
#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace upward {

class EventFile {
 public:
  // Bytes a file may reach before it is rotated.
  static constexpr size_t DEFAULT_MAX_BYTES = 256u * 1024u;

  explicit EventFile(std::string path, size_t maxBytes = DEFAULT_MAX_BYTES);

  // Appends the event as one line; false (logged) when the file cannot be written or is not a
  // regular file.
  bool Append(const nlohmann::json& event);

  const std::string& path() const { return path_; }
  // The rotated older file.
  std::string rotatedPath() const { return path_ + ".1"; }
  size_t maxBytes() const { return maxBytes_; }

 private:
  std::string path_;
  size_t maxBytes_;
  // The file could not be used at the last append: said once until it can be again.
  bool refused_ = false;
};

}  // namespace upward
