#pragma once
// Passes a vibration request to the device's vibration service; called by name from bindings
// (the characters' death animation, the result screen's new best). Nothing is asked of the
// service while the player has switched vibration off, or where the device cannot vibrate.
#include <cstdint>

#include "platform/Component.h"

namespace upward {

class VibrateController : public Component {
 public:
  void Vib(int ms);
  void DoVibrate(std::int64_t ms);
  // True when a request would reach a device that vibrates: vibration is switched on and the
  // device has a vibrator.
  bool CanVibrate() const;
};

}  // namespace upward
