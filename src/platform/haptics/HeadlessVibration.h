#pragma once
// Vibration in a headless run: a device with or without a vibrator, as the run is told (a phone
// has one, a desktop has none). What is asked is recorded (Vibration) and goes nowhere.
#include <cstdint>

#include "platform/haptics/Vibration.h"

namespace upward {

class HeadlessVibration final : public Vibration {
 public:
  explicit HeadlessVibration(bool hasVibrator) : hasVibrator_(hasVibrator) {}

  bool hasDevice() const override { return hasVibrator_; }

 protected:
  void Perform(std::int64_t) override {}

 private:
  bool hasVibrator_;
};

}  // namespace upward
