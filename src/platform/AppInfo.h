#pragma once
// The app's own identity, fixed by the build.
namespace upward {

// The version text the app reports (analytics, the about line).
inline constexpr const char* APP_VERSION = UPWARD_VERSION;

// The app's id on a desktop, a reverse domain name of ours: its launcher entry, AppStream
// metadata and icons are named after it, and its windows carry it so the desktop matches them.
inline constexpr const char* APP_ID = UPWARD_APP_ID;

// The app's own folder in each per-user place (data, cache, state).
inline constexpr const char* APP_FOLDER = "upward";

}  // namespace upward
