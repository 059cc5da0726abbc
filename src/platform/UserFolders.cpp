#include "platform/UserFolders.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/Log.h"
#include "platform/store/SqliteStore.h"

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace upward {
namespace {

namespace fs = std::filesystem;

#if defined(__unix__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
constexpr bool XDG_DESKTOP = true;
#else
constexpr bool XDG_DESKTOP = false;
#endif

// The files beside a store that hold part of it: its write-ahead log, that log's index and a
// rollback journal. The store is only whole with them.
constexpr const char* STORE_COMPANIONS[] = {"-wal", "-shm", "-journal"};

bool IsRegular(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() == fs::file_type::regular;
}

bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

void CreateFolder(const std::string& folder) {
  std::error_code ec;
  if (folder.empty() || fs::is_directory(folder, ec)) return;
  fs::create_directories(folder, ec);
  if (ec) {
    Log("user folders: cannot create ", folder, ": ", ec.message());
    return;
  }
  // What the app keeps about its player is for the player alone.
  fs::permissions(folder, fs::perms::owner_all, ec);
}

// Renames, or on another file system copies and removes the original once the copy is whole.
bool MoveFile(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (!ec) return true;
  if (ec != std::errc::cross_device_link) {
    Log("user folders: cannot move ", from.string(), " to ", to.string(), ": ", ec.message());
    return false;
  }
  if (!fs::copy_file(from, to, fs::copy_options::none, ec)) {
    Log("user folders: cannot copy ", from.string(), " to ", to.string(), ": ", ec.message());
    std::error_code ignored;
    fs::remove(to, ignored);
    return false;
  }
  fs::remove(from, ec);
  return true;
}

// The store and its companions, all of them or none.
int MoveStore(const fs::path& earlier, const fs::path& data) {
  const fs::path file = earlier / SqliteStore::FILE_NAME;
  if (!IsRegular(file)) return 0;
  if (Exists(data / SqliteStore::FILE_NAME)) {
    Log("user folders: a store is already in ", data.string(), "; the earlier one stays in ",
        earlier.string());
    return 0;
  }
  for (const char* suffix : STORE_COMPANIONS) {
    // A journal left in the new place would be replayed into the moved store.
    if (Exists(data / (std::string(SqliteStore::FILE_NAME) + suffix))) {
      Log("user folders: ", data.string(), " holds a store journal without its store; the earlier"
          " store stays in ", earlier.string());
      return 0;
    }
  }
  std::vector<std::string> moved;
  for (const char* suffix : STORE_COMPANIONS) {
    const std::string name = std::string(SqliteStore::FILE_NAME) + suffix;
    if (!IsRegular(earlier / name)) continue;
    if (!MoveFile(earlier / name, data / name)) {
      // Back as it was, so the earlier store is still whole where it was.
      for (const std::string& back : moved) MoveFile(data / back, earlier / back);
      return 0;
    }
    moved.push_back(name);
  }
  // The store itself last: until it has moved, the new place holds none and a later start tries
  // again.
  if (!MoveFile(file, data / SqliteStore::FILE_NAME)) {
    for (const std::string& back : moved) MoveFile(data / back, earlier / back);
    return 0;
  }
  // Its lock file holds nothing; the store takes a new one where it now is.
  if (const fs::path lock = earlier / (std::string(SqliteStore::FILE_NAME) +
                                       SqliteStore::LOCK_SUFFIX);
      IsRegular(lock)) {
    std::error_code ec;
    fs::remove(lock, ec);
  }
  return static_cast<int>(moved.size()) + 1;
}

// Every regular file of from whose name passes keep, into to; a file whose name is taken there
// stays.
template <typename Keep>
int MoveFiles(const fs::path& from, const fs::path& to, Keep keep) {
  std::error_code ec;
  std::vector<fs::path> files;
  for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec))
    if (IsRegular(it->path()) && keep(it->path().filename().string()))
      files.push_back(it->path());
  if (files.empty()) return 0;
  CreateFolder(to.string());
  int count = 0;
  for (const fs::path& file : files) {
    const fs::path target = to / file.filename();
    if (Exists(target)) {
      Log("user folders: ", target.string(), " is already there; ", file.string(), " stays");
      continue;
    }
    if (MoveFile(file, target)) ++count;
  }
  return count;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// An event file, or the one older copy it is rotated to.
bool IsEventFile(const std::string& name) {
  return EndsWith(name, ".jsonl") || EndsWith(name, ".jsonl.1");
}

}  // namespace

std::string XdgBaseFolder(const char* variable, const char* homeRelative) {
  if (const char* value = std::getenv(variable); value != nullptr && value[0] != '\0') {
    if (value[0] == '/') return value;
    Log("user folders: ", variable, " is not an absolute path; it is ignored");
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
    return (fs::path(home) / homeRelative).string();
  return {};
}

void MoveEarlierUserFiles(const std::string& earlierFolder, const UserFolders& folders) {
  const fs::path earlier(earlierFolder);
  int moved = 0;
  if (!folders.data.empty()) moved += MoveStore(earlier, folders.data);
  if (!folders.cache.empty()) {
    const fs::path videos = earlier / VIDEO_CACHE_FOLDER;
    moved += MoveFiles(videos, fs::path(folders.cache) / VIDEO_CACHE_FOLDER,
                       [](const std::string&) { return true; });
    std::error_code ec;
    fs::remove(videos, ec);  // only when empty
  }
  if (!folders.state.empty()) moved += MoveFiles(earlier, folders.state, IsEventFile);
  if (moved > 0)
    Log("user folders: moved ", moved, " files of an earlier version out of ", earlier.string());
  // Each only when empty: whatever stayed keeps its folder. Where names ignore case the parent
  // is the new data folder itself.
  std::error_code ec;
  fs::remove(earlier, ec);
  if (!ec && !folders.data.empty() && !fs::equivalent(earlier.parent_path(), folders.data, ec))
    fs::remove(earlier.parent_path(), ec);
}

UserFolders SingleUserFolder(const std::string& folder) { return {folder, folder, folder}; }

UserFolders OpenUserFolders(const std::string& appFolder) {
  UserFolders folders;
  if (char* path = SDL_GetPrefPath("", appFolder.c_str())) {
    folders.data = path;
    SDL_free(path);
  } else {
    Log("user folders: no per-user data folder (", SDL_GetError(), ")");
  }
  folders.cache = folders.state = folders.data;
  if (XDG_DESKTOP) {
    if (const std::string base = XdgBaseFolder("XDG_CACHE_HOME", ".cache"); !base.empty())
      folders.cache = (fs::path(base) / appFolder).string();
    if (const std::string base = XdgBaseFolder("XDG_STATE_HOME", ".local/state"); !base.empty())
      folders.state = (fs::path(base) / appFolder).string();
  }
  CreateFolder(folders.cache);
  CreateFolder(folders.state);
  if (!folders.data.empty()) {
    fs::path data(folders.data);
    if (!data.has_filename()) data = data.parent_path();
    const fs::path earlier = data.parent_path() / EARLIER_ORGANISATION / EARLIER_APP;
    std::error_code ec;
    if (fs::is_directory(earlier, ec) && !fs::equivalent(earlier, data, ec)) {
#if defined(__unix__) || defined(__APPLE__)
      // Two copies started at once move the files one after the other: the second finds them
      // moved, and no store half in each place.
      const int lock = open(earlier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (lock >= 0) flock(lock, LOCK_EX);
      if (fs::is_directory(earlier, ec)) MoveEarlierUserFiles(earlier.string(), folders);
      if (lock >= 0) close(lock);
#else
      MoveEarlierUserFiles(earlier.string(), folders);
#endif
    }
  }
  return folders;
}

}  // namespace upward
