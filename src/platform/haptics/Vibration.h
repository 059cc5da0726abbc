#pragma once
// The device vibration service: asks the device to vibrate for a while, and remembers the last
// request so that what the game asked for can be seen even where nothing can vibrate.
#include <cstdint>

#include "platform/EngineSystem.h"

namespace upward {

class Vibration : public EngineSystem {
 public:
  // Vibrates for milliseconds; 0 or less, or a device without a vibrator, does nothing.
  void Vibrate(std::int64_t milliseconds) {
    lastRequest_ = milliseconds;
    ++requestCount_;
    Perform(milliseconds);
  }
  // The milliseconds of the last request, as asked (0 before the first).
  std::int64_t lastRequest() const { return lastRequest_; }
  // How many requests there have been.
  int requestCount() const { return requestCount_; }
  // True when requests reach a device that can vibrate.
  virtual bool hasDevice() const = 0;

 protected:
  // Carries a request out on the device.
  virtual void Perform(std::int64_t milliseconds) = 0;

 private:
  std::int64_t lastRequest_ = 0;
  int requestCount_ = 0;
};

}  // namespace upward
