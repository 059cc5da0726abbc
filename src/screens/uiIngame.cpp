#include "screens/uiIngame.h"

#include <string>

#include "core/GameConstants.h"
#include "effects/AudioManager.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/UISystem.h"
#include "screens/UIManager.h"
#include "world/GameManager.h"
#include "world/StageController.h"

namespace upward {

namespace {
// Length of one tutorial-hint window, in game seconds.
constexpr float HINT_WINDOW = 1.5f;
}  // namespace

void uiIngame::Awake() {
  uiMaster = UIManager::Instance();
  gameMaster = GameManager::Instance();
  audioMaster = AudioManager::Instance();
}

void uiIngame::Start() {
  if (pauseButton) pauseButton->AddListener([this] { GoToPause(); });
  ChangeStageText();
}

void uiIngame::TutorialEnabler(bool act) {
  if (tutorial) tutorial->SetActive(act);
  if (tutorialText) tutorialText->SetActive(act);
}

void uiIngame::OnEnable() { UpdateMenuNavigation(); }

// Update turns menu navigation off during a climb and stops running once this screen is disabled,
// so without this the next screen could not be used by keys.
void uiIngame::OnDisable() {
  if (UISystem* ui = scene().GetSystem<UISystem>()) ui->menuNavigation = true;
}

void uiIngame::UpdateMenuNavigation() {
  UISystem* ui = scene().GetSystem<UISystem>();
  if (ui == nullptr) return;
  // On the HUD, submit is a tap and the Up arrow a climb, never menu keys, from the moment it
  // shows (the diamond's pickup pause, a death's wait) and not only once the climb has begun:
  // the one button here is the pause, which has Escape and Start. A view opened over the HUD
  // (a full-screen advertisement) covers that button and brings the focus back with its own.
  bool overlay = uiMaster != nullptr && uiMaster->IsGamePaused();
  for (Button* b : ui->PressableButtons()) {
    bool ours = false;
    for (GameObject* o = &b->gameObject(); o != nullptr && !ours; o = o->parentObject())
      ours = o == &gameObject();
    overlay = overlay || !ours;
  }
  ui->menuNavigation = overlay;
}

void uiIngame::Update() {
  Input* input = scene().GetSystem<Input>();
  UpdateMenuNavigation();
  if (input != nullptr && (input->GetBackDown() || input->GetPauseDown())) GoToPause();
  if (gameMaster == nullptr || !gameMaster->IsGameStarted() || gameMaster->IsGameEnded()) {
    isTutorial = true;
    timer = 0.0f;
    TutorialEnabler(false);
    return;
  }
  timer += scene().time().deltaTime;
  // Space, Enter and a gamepad's A are a tap in the play area, for players without a pointer.
  bool tapInPlayArea = input != nullptr && input->GetSubmitDown();
  if (input != nullptr && input->GetPointerDown() && input->screenHeight() > 0) {
    const float ratio = input->pointerPosition().y / static_cast<float>(input->screenHeight());
    tapInPlayArea = tapInPlayArea || ratio <= JUMP_AREA_TOP;
  }
  if (tapInPlayArea) {
    TutorialEnabler(false);
    isTutorial = false;
    Jump();
  }
  if (timer >= HINT_WINDOW) {
    if (isTutorial) {
      TutorialEnabler(true);
    } else {
      isTutorial = true;
    }
    timer = 0.0f;
  }
}

void uiIngame::Jump() {
  if (gameMaster == nullptr || gameMaster->IsGameEnded() || !gameMaster->IsGameStarted()) return;
  // Update carries on after GoToPause, so a tap in the same frame as the pause press still gets
  // here and is stopped by this flag.
  if (uiMaster != nullptr && uiMaster->IsGamePaused()) return;
  gameMaster->CharacterJump();
  if (audioMaster != nullptr) audioMaster->PlaySFX(AudioManager::CLIMB);
}

void uiIngame::GoToPause() {
  if (gameMaster == nullptr || gameMaster->isGameEnded || !gameObject().activeInHierarchy()) return;
  if (audioMaster != nullptr) audioMaster->PlaySFX(AudioManager::BUTTON);
  if (uiMaster != nullptr) {
    uiMaster->SetGamePause(true);
    uiMaster->ChangeUIState(UIManager::INGAME_SCREEN, UIManager::PAUSE_SCREEN);
  }
}

void uiIngame::ChangeBestScore(int value) {
  if (bestScore) bestScore->SetText(std::to_string(value));
}

void uiIngame::ChangeCurrentScore(int value) {
  if (score) score->SetText(std::to_string(value));
}

void uiIngame::ChangeCoinsGet(int value) {
  if (coin) coin->SetText(std::to_string(value));
}

void uiIngame::ChangeStageText() {
  StageController* stages = gameMaster ? gameMaster->GetStageSystem() : nullptr;
  if (stageText && stages != nullptr)
    stageText->SetText("Stage " + std::to_string(stages->GetStage()));
}

void uiIngame::Declare() {
  isTutorial = true;
  TutorialEnabler(false);
  if (gameMaster != nullptr) {
    ChangeCurrentScore(gameMaster->GetScore());
    ChangeBestScore(gameMaster->GetBestScore());
    ChangeCoinsGet(gameMaster->GetCoinFromGame());
  }
  ChangeStageText();
}

}  // namespace upward
