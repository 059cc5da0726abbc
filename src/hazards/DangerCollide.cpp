#include "hazards/DangerCollide.h"

#include "effects/AudioManager.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/physics/BoxCollider2D.h"
#include "world/GameManager.h"

namespace upward {

namespace {
constexpr double DEATH_WAIT = 0.8;  // seconds of game time from the contact to the result
}  // namespace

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
  deathPending = true;
  deathDue = scene().time().gameTime + DEATH_WAIT;
  co_await GameSeconds{DEATH_WAIT};
  deathPending = false;
  gameMaster->FinishGame(true);
}

namespace {
Task FinishDeathAfter(GameManager* gameMaster, double seconds) {
  co_await GameSeconds{seconds};
  gameMaster->FinishGame(true);
}
}  // namespace

void DangerCollide::OnDisable() {
  if (!deathPending || gameMaster == nullptr) return;
  deathPending = false;
  // The engine stops this component's wait with its object; the game controller's object is
  // never hidden, so the rest of the wait runs there.
  GameManager* gm = GameManager::Instance();
  if (gm == nullptr || !gm->isActiveAndEnabled()) return;
  const double left = deathDue - scene().time().gameTime;
  gm->StartTask(FinishDeathAfter(gm, left > 0.0 ? left : 0.0));
}

}  // namespace upward
