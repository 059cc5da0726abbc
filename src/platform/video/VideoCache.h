#pragma once
// Downloaded videos kept in a folder of the per-user folder, named by their address, the folder
// held under a byte cap by dropping the least recently used files first.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace upward {

class VideoCache {
 public:
  // Largest total the folder is kept to.
  static constexpr size_t DEFAULT_MAX_BYTES = 32u << 20;
  // Largest single video taken into it (and so fetched at all).
  static constexpr size_t DEFAULT_MAX_FILE_BYTES = 8u << 20;

  explicit VideoCache(std::string folder, size_t maxBytes = DEFAULT_MAX_BYTES,
                      size_t maxFileBytes = DEFAULT_MAX_FILE_BYTES);

  // The cached file of url, when there is one; marks it recently used.
  std::optional<std::string> Find(std::string_view url);
  // Writes bytes as url's file (whole or not at all) and trims the folder to the cap; the
  // file's path, or nothing (logged) when it cannot be written or is over the file cap.
  std::optional<std::string> Store(std::string_view url, std::string_view bytes);

  // Drops url's file because it did not play (it would not decode, or gave no picture): it is
  // fetched again at a later launch, but not again in this one.
  void Discard(std::string_view url);
  // True when url's video was dropped in this launch as one that does not play.
  bool IsDiscarded(std::string_view url) const;

  const std::string& folder() const { return folder_; }
  size_t maxBytes() const { return maxBytes_; }
  size_t maxFileBytes() const { return maxFileBytes_; }
  // The file name url is kept under.
  static std::string FileName(std::string_view url);

 private:
  void Trim(const std::string& keep);

  std::string folder_;
  size_t maxBytes_;
  size_t maxFileBytes_;
  // Addresses whose videos did not play in this launch.
  std::unordered_set<std::string> discarded_;
};

}  // namespace upward
