#include "hazards/AnimationEvent.h"

#include "effects/AudioManager.h"

namespace upward {

void AnimationEvent::Start() { audioMaster = AudioManager::Instance(); }

// An animation event can fire in the frame the object is first shown, before Start.
void AnimationEvent::PlayLaserSound() {
  if (audioMaster == nullptr) audioMaster = AudioManager::Instance();
  if (audioMaster != nullptr) audioMaster->PlaySFX(AudioManager::LASER);
}

void AnimationEvent::PlayElectricSound() {
  if (audioMaster == nullptr) audioMaster = AudioManager::Instance();
  if (audioMaster != nullptr) audioMaster->PlaySFX(AudioManager::ELECTRIC);
}

}  // namespace upward
