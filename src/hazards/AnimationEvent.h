#pragma once
// Lets hazard animations play the laser and electric sounds by name.
#include "platform/Component.h"

namespace upward {

class AudioManager;

class AnimationEvent : public Component {
 public:
  void Awake() override;

  void PlayLaserSound();
  void PlayElectricSound();

 private:
  AudioManager* audioMaster = nullptr;
};

}  // namespace upward
