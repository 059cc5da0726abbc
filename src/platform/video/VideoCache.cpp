/*
 * Keeps each video as one file named by a hash of its url, so a lookup needs no index, only the
 * computed name and the file system. Storing writes a side file, renames it into place and then
 * trims the folder, oldest modification time first. A successful lookup sets that time to now,
 * which turns the order into one of last use. Discarded urls are also held in memory, so they are
 * refused even when their file could not be removed.
 */
#include "platform/video/VideoCache.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/LocalFile.h"
#include "platform/Log.h"

namespace upward {

namespace fs = std::filesystem;

// A file cap above the folder cap is lowered to it: caps of 10 and 20 bytes give 10 for both. One
// stored file therefore fits the folder by itself, and Trim can spare it.
VideoCache::VideoCache(std::string folder, size_t maxBytes, size_t maxFileBytes)
    : folder_(std::move(folder)),
      maxBytes_(maxBytes),
      maxFileBytes_(std::min(maxFileBytes, maxBytes)) {}

std::string VideoCache::FileName(std::string_view url) {
  // FNV-1a: stable across builds and runs, unlike std::hash, so a cache outlives an update.
  std::uint64_t h = 14695981039346656037ull;
  // The unsigned type matters: a signed byte above 127 would be sign-extended before the XOR and
  // give another name.
  for (unsigned char ch : url) {
    h ^= ch;
    h *= 1099511628211ull;
  }
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.video", static_cast<unsigned long long>(h));
  return name;
}

std::optional<std::string> VideoCache::Find(std::string_view url) {
  if (folder_.empty()) return std::nullopt;
  const fs::path path = fs::path(folder_) / FileName(url);
  std::error_code ec;
  if (IsDiscarded(url)) return std::nullopt;
  // Only a regular file is handed to the player.
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  const auto size = fs::file_size(path, ec);
  if (ec || size == 0) return std::nullopt;
  if (size > maxFileBytes_) {
    Log("video cache: ", path.filename().string(), " is over the file cap; dropped");
    fs::remove(path, ec);
    return std::nullopt;
  }
  fs::last_write_time(path, fs::file_time_type::clock::now(), ec);
  return path.string();
}

std::optional<std::string> VideoCache::Store(std::string_view url, std::string_view bytes) {
  if (folder_.empty() || bytes.empty()) return std::nullopt;
  if (bytes.size() > maxFileBytes_) {
    Log("video cache: a video of ", bytes.size(), " bytes is over the cap of ", maxFileBytes_);
    return std::nullopt;
  }
  std::error_code ec;
  // The error is not checked here, since a missing folder makes the open below fail, and that is
  // logged.
  fs::create_directories(folder_, ec);
  const fs::path path = fs::path(folder_) / FileName(url);
  const fs::path part = fs::path(folder_) / (FileName(url) + ".part");
  // Only a regular file is written: a FIFO in the part file's place would hold the game.
  std::string why;
  const int fd = OpenOwnFile(part.string(), O_WRONLY | O_CREAT | O_TRUNC, &why);
  if (fd < 0) {
    Log("video cache: cannot write ", part.filename().string(), " in ", folder_, " (", why, ")");
    return std::nullopt;
  }
  size_t written = 0;
  // A write may accept only part of the bytes, so each pass continues from what has been written.
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  // The close comes first in the test so that the descriptor is released after a short write too.
  if (::close(fd) != 0 || written != bytes.size()) {
    Log("video cache: cannot write ", part.filename().string());
    fs::remove(part, ec);
    return std::nullopt;
  }
  // A rename replaces the old file whole, so a reader never sees half a video.
  fs::rename(part, path, ec);
  if (ec) {
    Log("video cache: cannot keep ", path.filename().string(), ": ", ec.message());
    fs::remove(part, ec);
    return std::nullopt;
  }
  Trim(path.filename().string());
  return path.string();
}

void VideoCache::Discard(std::string_view url) {
  discarded_.emplace(url);
  if (folder_.empty()) return;
  const fs::path path = fs::path(folder_) / FileName(url);
  std::error_code ec;
  if (fs::is_regular_file(path, ec) && fs::remove(path, ec))
    Log("video cache: ", path.filename().string(), " does not play; dropped, to be fetched again",
        " at the next launch");
}

bool VideoCache::IsDiscarded(std::string_view url) const {
  return discarded_.find(std::string(url)) != discarded_.end();
}

void VideoCache::Trim(const std::string& keep) {
  struct Entry {
    fs::path path;
    fs::file_time_type used;
    std::uintmax_t size;
  };
  std::vector<Entry> entries;
  std::uintmax_t total = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder_, ec)) {
    if (!e.is_regular_file(ec)) continue;
    const auto size = e.file_size(ec);
    if (ec) continue;
    entries.push_back({e.path(), e.last_write_time(ec), size});
    total += size;
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.used < b.used; });
  // With a cap of 32 and files of 10, 12 and 14, oldest first, the total is 36; dropping the 10
  // leaves 26 and the loop ends. A file that cannot be removed stays in the total, so the next
  // oldest goes instead.
  for (const Entry& e : entries) {
    if (total <= maxBytes_) break;
    if (e.path.filename() == keep) continue;
    fs::remove(e.path, ec);
    if (!ec) total -= e.size;
  }
}

}  // namespace upward
