#pragma once
// Where the app keeps what is the player's own on this machine, each kind where the system keeps
// that kind: the preference store in the per-user data folder SDL gives, downloaded videos in the
// cache folder and the event files of the outside SDKs in the state folder. On Linux and the
// other XDG desktops those are $XDG_CACHE_HOME and $XDG_STATE_HOME (by default ~/.cache and
// ~/.local/state), each with the app's own folder in it; elsewhere both sit beside the store.
#include <string>

namespace upward {

struct UserFolders {
  // The preference store's folder; "" when the system gives none.
  std::string data;
  // What can be fetched again when lost: the video cache goes in here.
  std::string cache;
  // What the app writes about its own running: the event files go in here.
  std::string state;
};

// The video cache's folder inside the cache folder.
inline constexpr const char* VIDEO_CACHE_FOLDER = "videos";

// The folder an earlier version kept the store, videos and event files in, all together:
// "Upward/Upward" beside the data folder.
inline constexpr const char* EARLIER_ORGANISATION = "Upward";
inline constexpr const char* EARLIER_APP = "Upward";

// The folders of the app named appFolder, created when missing. What an earlier version left in
// its one folder is moved into them first (once: anything already in the new place is kept, and
// the earlier files with it), so no player loses a stored value to the move.
UserFolders OpenUserFolders(const std::string& appFolder);

// All three in one given folder (a run's --pref-dir).
UserFolders SingleUserFolder(const std::string& folder);

// An XDG base folder: the variable's value when it is an absolute path (the XDG rule), else
// $HOME/homeRelative; "" when neither is set.
std::string XdgBaseFolder(const char* variable, const char* homeRelative);

// Moves the store, the videos and the event files from an earlier version's one folder into
// folders, and removes the earlier folder (and its parent) once empty. A file whose new place is
// taken stays where it is; a store moves whole (its journal files with it) or not at all.
void MoveEarlierUserFiles(const std::string& earlier, const UserFolders& folders);

}  // namespace upward
