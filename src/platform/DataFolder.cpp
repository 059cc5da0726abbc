/*
 * Turns a relative path into a file under one root and reads it whole, up to a byte limit. Exists
 * and Read both pass the path through IsSafeRelativePath before FullPath joins it to the root,
 * since FullPath itself checks nothing. On Android both open the file through SDL; elsewhere they
 * use the local file helpers.
 */
#include "platform/DataFolder.h"

#include <SDL.h>

#include <memory>

#include "platform/LocalFile.h"

namespace upward {

// Trailing slashes are dropped because FullPath adds its own: "data//" becomes "data". A lone "/"
// is kept.
DataFolder::DataFolder(std::string root) : root_(std::move(root)) {
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

bool DataFolder::IsSafeRelativePath(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  if (path.find('\\') != std::string_view::npos) return false;
  if (path.find('\0') != std::string_view::npos) return false;
  size_t start = 0;
  while (start <= path.size()) {
    // Each pass takes one whole segment, so "a/../b" is refused while "a..b" passes.
    const size_t end = std::min(path.find('/', start), path.size());
    if (path.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

std::string DataFolder::FullPath(std::string_view relativePath) const {
  return root_ + "/" + std::string(relativePath);
}

bool DataFolder::Exists(std::string_view relativePath) const {
  if (!IsSafeRelativePath(relativePath)) return false;
#ifndef __ANDROID__
  return IsRegularFile(FullPath(relativePath));
#else
  SDL_RWops* rw = SDL_RWFromFile(FullPath(relativePath).c_str(), "rb");
  if (rw == nullptr) return false;
  SDL_RWclose(rw);
  return true;
#endif
}

std::optional<std::string> DataFolder::Read(std::string_view relativePath, std::string* error,
                                            size_t maxBytes) const {
  auto fail = [&](std::string why) -> std::optional<std::string> {
    if (error != nullptr) *error = std::string(relativePath) + ": " + why;
    return std::nullopt;
  };
  if (!IsSafeRelativePath(relativePath)) return fail("path leaves the data folder");
#ifndef __ANDROID__
  // A folder on disk: only regular files, read with a bound, so that a device or a FIFO put in
  // place of a data file neither fills memory nor hangs the start.
  std::string why;
  auto text = ReadLocalFile(FullPath(relativePath), maxBytes, &why);
  if (!text) return fail(why);
  return text;
#else
  // Packaged assets are reached through SDL's file layer.
  std::unique_ptr<SDL_RWops, int (*)(SDL_RWops*)> rw(
      SDL_RWFromFile(FullPath(relativePath).c_str(), "rb"), SDL_RWclose);
  if (!rw) return fail(SDL_GetError());
  const Sint64 size = SDL_RWsize(rw.get());
  // SDL gives a negative size when it cannot tell, so this is only an early refusal; the loop
  // below checks the bytes actually read.
  if (size >= 0 && static_cast<Uint64>(size) > maxBytes) return fail("file too large");
  std::string text;
  char buffer[16384];
  for (;;) {
    const size_t got = SDL_RWread(rw.get(), buffer, 1, sizeof buffer);
    if (got == 0) break;
    text.append(buffer, got);
    if (text.size() > maxBytes) return fail("file too large");
  }
  return text;
#endif
}

}  // namespace upward
