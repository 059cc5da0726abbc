/*
 * Turns a touch into a pickup: sound, next stage, stage text, the character's pickup and last the
 * diamond's own hiding. Without a game manager the touch does nothing, while a missing audio or UI
 * manager only drops its own part.
 */
#include "hazards/Diamond.h"

#include "core/GameManager.h"
#include "effects/AudioManager.h"
#include "platform/GameObject.h"
#include "platform/physics/BoxCollider2D.h"
#include "screens/UIManager.h"
#include "screens/uiIngame.h"

namespace upward {

void Diamond::Start() {
  gameMaster = GameManager::Instance();
  uiMaster = UIManager::Instance();
  audioMaster = AudioManager::Instance();
  box = gameObject().GetComponent<BoxCollider2D>();
  if (box != nullptr) box->isTrigger = true;
}

// The other collider's tag isn't checked, unlike in DangerCollide, so whatever touches the diamond
// collects it.
void Diamond::OnTriggerEnter2D(Collider2D& /*other*/) {
  if (gameMaster == nullptr) return;
  if (audioMaster != nullptr) audioMaster->PlaySFX(AudioManager::PICKUP_DIAMOND);
  gameMaster->NextStage(gameMaster->IsFirstStarted(), false);
  // Comes after NextStage, so the text is refreshed once the stage has moved on.
  if (uiIngame* hud = uiMaster ? uiMaster->GetUIInGame() : nullptr) hud->ChangeStageText();
  gameMaster->PlayerPickupDiamond();
  gameObject().SetActive(false);
}

}  // namespace upward
