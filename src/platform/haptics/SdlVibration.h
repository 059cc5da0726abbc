#pragma once
// Vibration through the first SDL haptic device that can rumble (a phone's vibrator, a gamepad);
// without one, requests are only recorded.
#include <SDL_haptic.h>

#include "platform/haptics/Vibration.h"

namespace upward {

class SdlVibration final : public Vibration {
 public:
  // The longest single vibration carried out; longer requests are cut to it.
  static constexpr std::int64_t MAX_MILLISECONDS = 5000;

  // Looks for a rumble device when openDevice is set (tests without a device pass false).
  explicit SdlVibration(bool openDevice = true);
  ~SdlVibration() override;
  SdlVibration(const SdlVibration&) = delete;
  SdlVibration& operator=(const SdlVibration&) = delete;

  bool hasDevice() const override { return haptic_ != nullptr; }

 protected:
  void Perform(std::int64_t milliseconds) override;

 private:
  SDL_Haptic* haptic_ = nullptr;
  bool subsystemStarted_ = false;
};

}  // namespace upward
