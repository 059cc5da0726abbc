#pragma once
// The game's read-only data folder, read through SDL's file layer so that it works from a
// packaged app as well as from a folder.
#include <optional>
#include <string>
#include <string_view>

namespace upward {

class DataFolder {
 public:
  explicit DataFolder(std::string root);

  const std::string& root() const { return root_; }

  // True for a relative path that stays inside the folder: no leading "/", no "..", no
  // backslash, no NUL, not empty.
  static bool IsSafeRelativePath(std::string_view path);

  // The whole file, or nullopt with error set (missing, unreadable, unsafe path, over maxBytes,
  // not a regular file).
  std::optional<std::string> Read(std::string_view relativePath, std::string* error = nullptr,
                                  size_t maxBytes = 64u << 20) const;
  // True when the path names a regular file in the folder.
  bool Exists(std::string_view relativePath) const;
  std::string FullPath(std::string_view relativePath) const;

 private:
  std::string root_;
};

}  // namespace upward
