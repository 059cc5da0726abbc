#include "hazards/DangerCollide.h"

#include "core/GameManager.h"
#include "effects/AudioManager.h"
#include "platform/GameObject.h"
#include "platform/physics/BoxCollider2D.h"

namespace upward {

void DangerCollide::Start() {
  gameMaster = GameManager::Instance();
  audioMaster = AudioManager::Instance();
  box = gameObject().GetComponent<BoxCollider2D>();
  if (box != nullptr) box->isTrigger = true;
}

void DangerCollide::OnTriggerEnter2D(Collider2D& other) {
  if (gameMaster == nullptr || !other.gameObject().CompareTag("Player") || gameMaster->isGameEnded)
    return;
  gameMaster->CharacterDeath();
  gameMaster->PlayDeath(other.transform().position());
  StartTask(Delay());
}

void DangerCollide::BoxTriggerEnabler(bool act) {
  if (box == nullptr) box = gameObject().GetComponent<BoxCollider2D>();
  if (box != nullptr) box->SetEnabled(act);
}

Task DangerCollide::Delay() {
  gameMaster->isGameEnded = true;
  if (audioMaster != nullptr) audioMaster->PlaySFX(AudioManager::DEATH);
  co_await GameSeconds{0.8};
  gameMaster->FinishGame(true);
}

}  // namespace upward
