#include "hazards/FinishCollide.h"

#include "effects/AudioManager.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/physics/BoxCollider2D.h"
#include "world/GameManager.h"
#include "world/PlayScreens.h"

namespace upward {

void FinishCollide::Start() {
  gameMaster = GameManager::Instance();
  screens = scene().Service<PlayScreens>();
  audioMaster = AudioManager::Instance();
  box = gameObject().GetComponent<BoxCollider2D>();
  if (box != nullptr) box->isTrigger = true;
}

void FinishCollide::OnTriggerEnter2D(Collider2D& other) {
  if (gameMaster == nullptr) return;
  // A death is already ending the run: crossing the line now neither scores nor hides the stage,
  // so the deadly area's wait runs on and the result screen still comes.
  if (gameMaster->isGameEnded) return;
  if (audioMaster != nullptr) audioMaster->PlaySFX(AudioManager::NEW_BEST);
  gameMaster->DisableStage();
  gameMaster->AdvanceStage();
  gameMaster->ScoreUp(1);
  gameMaster->FinishGame(false);
  gameMaster->PlayDiamond(other.transform().position());
  if (screens != nullptr)
    screens->StageCleared(gameMaster->GetCoinFromGame(), gameMaster->GetScore(),
                          gameMaster->GetBestScore());
}

}  // namespace upward
