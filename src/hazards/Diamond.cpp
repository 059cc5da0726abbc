/*
 * Turns a touch into the next stage: Start looks up the services used and makes the box a trigger,
 * and a contact moves the stage on, tells the screens and hides the object.
 */
#include "hazards/Diamond.h"

#include "effects/AudioManager.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/physics/BoxCollider2D.h"
#include "world/GameManager.h"
#include "world/PlayScreens.h"

namespace upward {

void Diamond::Start() {
  gameMaster = GameManager::Instance();
  screens = scene().Service<PlayScreens>();
  audioMaster = AudioManager::Instance();
  box = gameObject().GetComponent<BoxCollider2D>();
  if (box != nullptr) box->isTrigger = true;
}

// The other collider is not examined, so whatever enters the trigger counts as a pickup.
void Diamond::OnTriggerEnter2D(Collider2D& /*other*/) {
  if (gameMaster == nullptr) return;
  if (audioMaster != nullptr) audioMaster->PlaySFX(AudioManager::PICKUP_DIAMOND);
  gameMaster->NextStage(gameMaster->IsFirstStarted(), false);
  if (screens != nullptr) screens->StageEntered();
  gameMaster->PlayerPickupDiamond();
  gameObject().SetActive(false);
}

}  // namespace upward
