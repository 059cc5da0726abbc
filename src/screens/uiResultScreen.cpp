/*
 * Shows how a run ended and takes the player's next step. Awake fetches the managers and Start
 * wires the buttons, whose handlers act through those managers; the back key does the same as the
 * back button. The remaining methods only fill in or switch the display, and skip whatever objects
 * are not set.
 */
#include "screens/uiResultScreen.h"

#include <string>

#include "core/Advertising.h"
#include "effects/AudioManager.h"
#include "effects/VibrateController.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "screens/UIManager.h"
#include "world/GameManager.h"

namespace upward {

void uiResultScreen::Awake() {
  uiMaster = UIManager::Instance();
  gameMaster = GameManager::Instance();
  audioMaster = AudioManager::Instance();
}

void uiResultScreen::Start() {
  if (retry) retry->AddListener([this] { Retry(); });
  if (back) back->AddListener([this] { BackToMenu(); });
  if (watchAds) watchAds->AddListener([this] { WatchAds(); });
}

void uiResultScreen::Update() {
  Input* input = scene().GetSystem<Input>();
  if (input != nullptr && input->GetBackDown()) BackToMenu();
}

void uiResultScreen::Retry() {
  if (audioMaster != nullptr) audioMaster->PlaySFX(AudioManager::BUTTON);
  if (uiMaster != nullptr) uiMaster->ChangeUIState(UIManager::END_SCREEN, UIManager::INGAME_SCREEN);
}

void uiResultScreen::BackToMenu() {
  if (audioMaster != nullptr) audioMaster->PlaySFX(AudioManager::BUTTON);
  if (uiMaster != nullptr) uiMaster->ChangeUIState(UIManager::END_SCREEN, UIManager::HOME_SCREEN);
}

// The earned action captures the game manager itself, not this screen; only the cancelled action,
// which does nothing, refers back to the screen.
void uiResultScreen::WatchAds() {
  GameManager* gm = gameMaster;
  if (gm == nullptr) return;
  ShowRewardedVideo(
      gm->adsManager, [gm] { gm->RewardedAds(); }, [this] { CancelWatchAds(); });
}

// Swaps two displays that exclude each other: the new-best objects follow param, the ordinary
// score objects its opposite. Sound and vibration come only with true, so a call with false just
// resets the display.
void uiResultScreen::NewHighScoreCheck(bool param) {
  if (highScorePanel) highScorePanel->SetActive(param);
  if (highScoreParticle) highScoreParticle->SetActive(param);
  if (scoreHighText) scoreHighText->SetActive(param);
  if (param && audioMaster != nullptr) audioMaster->PlaySFX(AudioManager::NEW_BEST);
  if (param && vibrateControl) vibrateControl->Vib(newBestVibration);
  if (scoreBasicText) scoreBasicText->SetActive(!param);
  if (scorePanel) scorePanel->SetActive(!param);
}

// A score below 2 withdraws the offer even when act is true: 1 hides it, 2 lets it show.
// ForceAdsActivator applies act without this check.
void uiResultScreen::AdsActivator(bool act) {
  if (gameMaster == nullptr || gameMaster->GetScore() < 2) act = false;
  ForceAdsActivator(act);
}

void uiResultScreen::ForceAdsActivator(bool act) {
  if (adsText) adsText->SetActive(act);
  if (adsButton) adsButton->SetActive(act);
}

void uiResultScreen::TotalScoreGet(int value) {
  if (scoreText) scoreText->SetText(std::to_string(value));
}

void uiResultScreen::TotalCoinsGet(int value) {
  if (coinsGet) coinsGet->SetText(std::to_string(value));
}

}  // namespace upward
