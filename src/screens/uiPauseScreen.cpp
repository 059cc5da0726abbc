/*
 * Handles the pause screen's three buttons and the back key, which does the same as resume. Start
 * looks up the managers and wires the buttons; each handler then tells the UI manager that the
 * game is no longer paused and leaves the screen change to it. Buttons or managers that are
 * missing are skipped.
 */
#include "screens/uiPauseScreen.h"

#include "effects/AudioManager.h"
#include "platform/Scene.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "screens/UIManager.h"

namespace upward {

void uiPauseScreen::Start() {
  uiMaster = UIManager::Instance();
  audioMaster = AudioManager::Instance();
  if (resume) resume->AddListener([this] { Resuming(); });
  if (back) back->AddListener([this] { BackToMenu(); });
  if (restart) restart->AddListener([this] { Restart(); });
}

void uiPauseScreen::Update() {
  Input* input = scene().GetSystem<Input>();
  if (input != nullptr && input->GetBackDown()) Resuming();
}

void uiPauseScreen::Resuming() {
  scene().time().timeScale = 1.0f;
  if (audioMaster != nullptr) audioMaster->PlaySFX(AudioManager::BUTTON);
  if (uiMaster != nullptr) {
    uiMaster->SetGamePause(false);
    uiMaster->ChangeUIState(UIManager::PAUSE_SCREEN, UIManager::INGAME_SCREEN);
  }
}

// The time scale returns to 1 before the screen change is asked for, so the home screen is not
// entered at whatever scale the pause left.
void uiPauseScreen::BackToMenu() {
  scene().time().timeScale = 1.0f;
  if (uiMaster != nullptr) uiMaster->SetGamePause(false);
  if (audioMaster != nullptr) audioMaster->PlaySFX(AudioManager::BUTTON);
  if (uiMaster != nullptr) uiMaster->ChangeUIState(UIManager::PAUSE_SCREEN, UIManager::HOME_SCREEN);
}

void uiPauseScreen::Restart() {
  if (audioMaster != nullptr) audioMaster->PlaySFX(AudioManager::BUTTON);
  if (uiMaster != nullptr) {
    uiMaster->SetGamePause(false);
    uiMaster->RestartFromPause();
  }
}

}  // namespace upward
