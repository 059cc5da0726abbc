#pragma once
// The app's own identity, fixed by the build.
namespace upward {

// The version text the app reports (analytics, the about line).
inline constexpr const char* APP_VERSION = UPWARD_VERSION;

}  // namespace upward
