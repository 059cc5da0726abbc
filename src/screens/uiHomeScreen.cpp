/*
 * Runs the home screen: it fills the labels, routes the buttons to other screens and keeps the
 * mute choice in the store. Update polls for what can change while the screen shows, namely the
 * save notice, the coin offer and Back. Panels over the screen lock its buttons through
 * HomeButtonsEnabler, while the leave confirmation uses its own pair, GoToLeaveConfirmation and
 * ActivateAllButton. The confirmation panel's component is here too, and its No undoes what
 * opening it did.
 */
#include "screens/uiHomeScreen.h"

#include <string>

#include "core/Advertising.h"
#include "core/Currency.h"
#include "core/GameStore.h"
#include "core/StoredKeys.h"
#include "effects/AudioManager.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/UISystem.h"
#include "screens/UIManager.h"
#include "screens/uiAdsConsent.h"
#include "screens/uiSettingsPanel.h"
#include "services/SDKController.h"
#include "world/GameManager.h"
#include "world/StageController.h"

namespace upward {

// Fetched here rather than in Start because OnEnable already needs gameMaster to decide on the
// coin offer.
void uiHomeScreen::Awake() {
  uiMaster = UIManager::Instance();
  gameMaster = GameManager::Instance();
  audioMaster = AudioManager::Instance();
}

void uiHomeScreen::Start() {
  // A missing entry reads as 0, which means sound on; a stored value of 1 or more means muted. The
  // sources are set from it at once, so a mute from an earlier session holds.
  isSoundMuted = StoreGetInt(*this, StoredKeys::MUTE, 0) >= 1;
  MuteSources(isSoundMuted);
  ShowSoundIcons();
  if (watchAdsForCoin) watchAdsForCoin->AddListener([this] { GetCoin(); });
  if (exitButton) exitButton->AddListener([this] { GoToLeaveConfirmation(); });
  // Where the platform does not let the app quit, the exit button is hidden; Update ignores Back
  // for the same reason once no panel takes it.
  if (Input* input = scene().GetSystem<Input>();
      input != nullptr && !input->canQuit() && exitButton)
    exitButton->gameObject().SetActive(false);
  if (playButton) playButton->AddListener([this] { GoToGameplay(); });
  if (characterSelectionButton)
    characterSelectionButton->AddListener([this] { GoToCharacterSelection(); });
  // Both icons get the same listener, since only the one matching the current state is visible and
  // either must toggle it.
  for (GameObject* icon : {soundMute.Get(), soundNotMute.Get()}) {
    if (icon == nullptr) continue;
    if (Button* b = icon->GetComponent<Button>()) b->AddListener([this] { ToggleMuteSound(); });
  }
  if (languageButton) languageButton->AddListener([this] { GoToSelectLanguage(); });
  RefreshLabels();
}

void uiHomeScreen::OnEnable() {
  // Hidden first so that the offer is judged afresh: ShowCoinOffer returns early on an active
  // button and would leave an old offer up with no advertisement loaded.
  if (watchAdsForCoin) watchAdsForCoin->gameObject().SetActive(false);
  ShowCoinOffer();
  // One key or gamepad button goes from launch to a run.
  if (UISystem* ui = scene().GetSystem<UISystem>(); ui != nullptr && playButton)
    ui->SetFocus(playButton.Get());
}

void uiHomeScreen::Update() {
  // The store can fail or recover at any set, so the notice follows it while the screen shows.
  ShowSaveNotice();
  // An advertisement can become ready while the screen shows: the first one only loads once
  // the consent question has been answered here.
  ShowCoinOffer();
  Input* input = scene().GetSystem<Input>();
  if (input == nullptr || !input->GetBackDown()) return;
  // A panel over the screen takes Back: the consent question first, since it can lie over the
  // settings panel.
  if (adsConsent && adsConsent->IsOpen()) {
    adsConsent->Back();
    return;
  }
  if (settingsPanel && settingsPanel->IsOpen()) {
    settingsPanel->Back();
    return;
  }
  if (input->canQuit()) GoToLeaveConfirmation();
}

// Only ever shows the button; hiding is left to OnEnable and GetCoin. An offer already up
// therefore costs one check per frame and does not flicker if the loaded state changes.
void uiHomeScreen::ShowCoinOffer() {
  if (!watchAdsForCoin || watchAdsForCoin->gameObject().activeSelf()) return;
  if (gameMaster != nullptr && !gameMaster->alreadyOffered &&
      IsRewardedLoaded(gameMaster->adsManager))
    watchAdsForCoin->gameObject().SetActive(true);
}

void uiHomeScreen::ShowSoundIcons() {
  if (soundMute) soundMute->SetActive(isSoundMuted);
  if (soundNotMute) soundNotMute->SetActive(!isSoundMuted);
}

void uiHomeScreen::MuteSources(bool mute) {
  if (audioMaster != nullptr) audioMaster->SetMuted(mute);
}

void uiHomeScreen::ShowSaveNotice() {
  if (GameObject* notice = saveNotice.Get()) {
    // SetActive is called only when the state differs, because this runs every frame.
    const bool show = !StoreCanSave(*this);
    if (notice->activeSelf() != show) notice->SetActive(show);
  }
}

// Best score and coins are read from the store, the stage from its controller. Without a stage
// controller the stage label keeps its text.
void uiHomeScreen::RefreshLabels() {
  ShowSaveNotice();
  if (bestScoreText)
    bestScoreText->SetText(std::to_string(StoreGetCount(*this, StoredKeys::BEST_SCORE)));
  if (coinText) coinText->SetText(std::to_string(StoreGetCount(*this, StoredKeys::COIN)));
  StageController* stages = gameMaster ? gameMaster->GetStageSystem() : nullptr;
  if (stageText && stages != nullptr)
    stageText->SetText("Stage " + std::to_string(stages->GetStage()));
}

void uiHomeScreen::Declare() {
  ShowSoundIcons();
  if (audioMaster != nullptr) {
    if (audioMaster->audioSourceBGM) audioMaster->audioSourceBGM->Stop();
    audioMaster->PlayBGM(AudioManager::HOME);
  }
  RefreshLabels();
}

void uiHomeScreen::GoToGameplay() {
  if (audioMaster != nullptr) {
    audioMaster->PlaySFX(AudioManager::PLAY_BUTTON);
    if (audioMaster->audioSourceBGM) audioMaster->audioSourceBGM->Stop();
    // The character set's validated choice, not the raw stored one, picks the track.
    audioMaster->PlayBGM((gameMaster != nullptr ? gameMaster->GetSkin() : 0) + 1);
  }
  if (uiMaster != nullptr)
    uiMaster->ChangeUIState(UIManager::HOME_SCREEN, UIManager::INGAME_SCREEN);
  if (gameMaster != nullptr) gameMaster->ResetGame();
}

void uiHomeScreen::GoToCharacterSelection() {
  if (audioMaster != nullptr) audioMaster->PlaySFX(AudioManager::BUTTON);
  if (uiMaster != nullptr)
    uiMaster->ChangeUIState(UIManager::HOME_SCREEN, UIManager::CHARACTER_SELECTION_SCREEN);
}

void uiHomeScreen::GoToSelectLanguage() {
  if (audioMaster != nullptr) audioMaster->PlaySFX(AudioManager::BUTTON);
  if (uiMaster != nullptr)
    uiMaster->ChangeUIState(UIManager::HOME_SCREEN, UIManager::LANGUAGE_SCREEN);
}

// Keeps the flag, the stored value and the audio sources in step, then swaps the icons. The stored
// 0 or 1 is what Start reads at the next launch.
void uiHomeScreen::ToggleMuteSound() {
  if (audioMaster != nullptr) audioMaster->PlaySFX(AudioManager::BUTTON);
  if (isSoundMuted) {
    isSoundMuted = false;
    StoreSetInt(*this, StoredKeys::MUTE, 0);
    MuteSources(false);
  } else {
    StoreSetInt(*this, StoredKeys::MUTE, 1);
    MuteSources(true);
    isSoundMuted = true;
  }
  ShowSoundIcons();
}

void uiHomeScreen::GetCoin() {
  GameManager* gm = gameMaster;
  if (gm == nullptr) return;
  ShowRewardedVideo(
      gm->adsManager,
      [this, gm] {
        // Runs when the reward is granted, which may be well after GetCoin has returned, so
        // currency is checked here and not before the request.
        if (gm->currency) gm->currency->ConvertScore(5);
        // The screen is showing again when the reward comes: its pill shows the new balance.
        RefreshLabels();
      },
      nullptr);
  if (watchAdsForCoin) watchAdsForCoin->gameObject().SetActive(false);
  // Set as soon as the video is requested, without waiting for the reward. Hiding the button alone
  // would not be enough: Update would show it again on the next frame if another advertisement
  // were loaded.
  gm->alreadyOffered = true;
}

void uiHomeScreen::GoToLeaveConfirmation() {
  if (SDKController* sdk = SDKController::Instance()) sdk->HideCPVideo();
  if (uiMaster != nullptr) uiMaster->LeavingConfirmationEnabler(true);
  if (audioMaster != nullptr) audioMaster->PlaySFX(AudioManager::BUTTON);
  // The sound icons are hidden rather than made unpressable, so ActivateAllButton has to choose
  // again which of the two to show.
  for (Button* b : {exitButton.Get(), playButton.Get(), characterSelectionButton.Get()})
    if (b != nullptr) b->SetInteractable(false);
  if (soundMute) soundMute->SetActive(false);
  if (soundNotMute) soundNotMute->SetActive(false);
}

// Undoes the locking done by GoToLeaveConfirmation. ShowSoundIcons brings back only the icon that
// fits isSoundMuted.
void uiHomeScreen::ActivateAllButton() {
  for (Button* b : {exitButton.Get(), playButton.Get(), characterSelectionButton.Get()})
    if (b != nullptr) b->SetInteractable(true);
  ShowSoundIcons();
}

// The request is only a wish; the open panels decide. If the consent panel closes over open
// settings, act arrives as true: the settings' buttons are freed, but act turns false and the home
// buttons stay locked until the settings close as well. The caller must switch its panel before
// calling, since IsOpen() is read here.
void uiHomeScreen::HomeButtonsEnabler(bool act) {
  const bool consentOpen = adsConsent && adsConsent->IsOpen();
  if (settingsPanel && settingsPanel->IsOpen()) settingsPanel->ButtonsEnabler(!consentOpen);
  if (consentOpen || (settingsPanel && settingsPanel->IsOpen())) act = false;
  // The button that opens the settings is held by the settings panel but is locked together with
  // the home buttons.
  Button* gear = settingsPanel ? settingsPanel->settingsButton.Get() : nullptr;
  for (Button* b : {exitButton.Get(), playButton.Get(), characterSelectionButton.Get(),
                    languageButton.Get(), watchAdsForCoin.Get(), gear})
    if (b != nullptr) b->SetInteractable(act);
  // The hidden icon is set too, so that it is in the right state when a toggle shows it.
  for (GameObject* icon : {soundMute.Get(), soundNotMute.Get()})
    if (icon != nullptr)
      if (Button* b = icon->GetComponent<Button>()) b->SetInteractable(act);
}

void uiLeaveConfirmation::Start() {
  uiMaster = UIManager::Instance();
  audioMaster = AudioManager::Instance();
  if (no) no->AddListener([this] { No(); });
  if (yes) yes->AddListener([this] { Yes(); });
}

// Back on the confirmation counts as No, so a second press of Back does not leave the app.
void uiLeaveConfirmation::Update() {
  Input* input = scene().GetSystem<Input>();
  if (input != nullptr && input->GetBackDown()) No();
}

void uiLeaveConfirmation::No() {
  if (audioMaster != nullptr) audioMaster->PlaySFX(AudioManager::NEGATIVE_BUTTON);
  if (uiMaster != nullptr) {
    // The home buttons are freed before the panel goes, and the promotion hidden by
    // GoToLeaveConfirmation is shown again last.
    if (uiHomeScreen* home = uiMaster->GetUIHomeScreen()) home->ActivateAllButton();
    uiMaster->LeavingConfirmationEnabler(false);
  }
  if (SDKController* sdk = SDKController::Instance()) sdk->ShowCPVideo();
}

// Without an input system there is nothing to ask to quit, and the panel stays open after the
// click.
void uiLeaveConfirmation::Yes() {
  if (audioMaster != nullptr) audioMaster->PlaySFX(AudioManager::BUTTON);
  if (Input* input = scene().GetSystem<Input>()) input->Quit();
}

}  // namespace upward
