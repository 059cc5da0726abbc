#include "hazards/AnimationEvent.h"

#include "effects/AudioManager.h"

namespace upward {

// Taken when the object is built: an animation event can fire in the frame the object is first
// shown, before Start.
void AnimationEvent::Awake() { audioMaster = AudioManager::Instance(); }

void AnimationEvent::PlayLaserSound() {
  if (audioMaster != nullptr) audioMaster->PlaySFX(AudioManager::LASER);
}

void AnimationEvent::PlayElectricSound() {
  if (audioMaster != nullptr) audioMaster->PlaySFX(AudioManager::ELECTRIC);
}

}  // namespace upward
