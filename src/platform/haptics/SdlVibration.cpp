/*
 * Finds a haptic device once, at construction, keeps it open until destruction, and plays each
 * positive request on it as a full-strength rumble.
 */
#include "platform/haptics/SdlVibration.h"

#include <SDL.h>

#include <algorithm>

#include "platform/Log.h"

namespace upward {

SdlVibration::SdlVibration(bool openDevice) {
  if (!openDevice) return;
  if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) {
    Log("vibration: no haptic support (", SDL_GetError(), "); requests are only recorded");
    return;
  }
  // Kept apart from haptic_, because the subsystem must be shut down even when no device was
  // usable.
  subsystemStarted_ = true;
  for (int i = 0; i < SDL_NumHaptics() && haptic_ == nullptr; ++i) {
    SDL_Haptic* h = SDL_HapticOpen(i);
    if (h == nullptr) continue;
    // Keeps the first device that both supports and initialises rumble; others are closed again.
    if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) {
      haptic_ = h;
    } else {
      SDL_HapticClose(h);
    }
  }
}

SdlVibration::~SdlVibration() {
  if (haptic_ != nullptr) SDL_HapticClose(haptic_);
  if (subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

void SdlVibration::Perform(std::int64_t milliseconds) {
  if (haptic_ == nullptr || milliseconds <= 0) return;
  if (milliseconds > MAX_MILLISECONDS) {
    Log("vibration: ", milliseconds, " ms asked, cut to ", MAX_MILLISECONDS);
  }
  // A request of 8000 ms plays for 5000; cutting before the cast keeps huge values from wrapping.
  const auto length = static_cast<Uint32>(std::min(milliseconds, MAX_MILLISECONDS));
  if (SDL_HapticRumblePlay(haptic_, 1.0f, length) != 0) {
    Log("vibration: rumble failed: ", SDL_GetError());
  }
}

}  // namespace upward
