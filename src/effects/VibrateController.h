#pragma once
// Passes a vibration request to the device's vibration service; called by name from bindings.
#include <cstdint>

#include "platform/Component.h"

namespace upward {

class VibrateController : public Component {
 public:
  void Vib(int ms);
  void DoVibrate(std::int64_t ms);
};

}  // namespace upward
