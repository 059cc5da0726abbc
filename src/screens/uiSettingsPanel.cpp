/*
 * Runs the settings panel, with the preference store as the one record of what is on. Every
 * opening and closing goes through SettingsEnabler, which redraws the switches from the store,
 * makes the panel's buttons pressable or not, and gives the home screen's buttons the opposite
 * state. Each toggle reads the stored value, writes its reverse and redraws its own switch; music
 * and effects also pass the new state to the audio manager at once. Update keeps the promotion
 * panel away while this one is open.
 */
#include "screens/uiSettingsPanel.h"

#include "core/GameStore.h"
#include "core/StoredKeys.h"
#include "effects/AudioManager.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/haptics/Vibration.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "screens/UIManager.h"
#include "screens/uiAdsConsent.h"
#include "screens/uiHomeScreen.h"
#include "services/SDKController.h"
#include "world/GameManager.h"

namespace upward {

namespace {

// A setting that was never stored reads as 1 and so counts as on; the first press of its switch
// therefore stores 0.
bool SettingOn(const Component& c, const char* key) { return StoreGetInt(c, key, 1) != 0; }

}  // namespace

void uiSettingsPanel::Awake() {
  audio_ = AudioManager::Instance();
  ui_ = UIManager::Instance();
  game_ = GameManager::Instance();
}

void uiSettingsPanel::PlayButtonSound() const {
  if (audio_ != nullptr) audio_->PlaySFX(AudioManager::BUTTON);
}

uiHomeScreen* uiSettingsPanel::Home() const {
  return ui_ != nullptr ? ui_->GetUIHomeScreen() : nullptr;
}

void uiSettingsPanel::Start() {
  if (settingsButton) settingsButton->AddListener([this] { SettingsEnabler(true); });
  if (musicSwitch) musicSwitch->AddListener([this] { ToggleMusic(); });
  if (effectsSwitch) effectsSwitch->AddListener([this] { ToggleEffects(); });
  if (vibrationSwitch) vibrationSwitch->AddListener([this] { ToggleVibration(); });
  if (privacyButton) privacyButton->AddListener([this] { OpenPrivacy(); });
  if (languageButton) languageButton->AddListener([this] { OpenLanguage(); });
  if (closeButton) closeButton->AddListener([this] { Back(); });
  ShowSwitches();
}

void uiSettingsPanel::ShowSwitch(Button* b, bool on) const {
  if (b == nullptr) return;
  if (Image* picture = b->gameObject().GetComponent<Image>())
    picture->SetSprite(on ? onSprite : offSprite);
}

bool uiSettingsPanel::IsOpen() const { return panel && panel->activeSelf(); }

// Checked every frame, because the promotion panel may appear after this one has opened. The flag
// is set only when something was really hidden, so closing does not bring up a promotion that was
// not showing.
void uiSettingsPanel::Update() {
  if (!IsOpen()) return;
  SDKController* sdk = SDKController::Instance();
  if (sdk != nullptr && sdk->panelShown()) {
    sdk->HideCPVideo();
    hidPromotion_ = true;
  }
}

// IsOpen must be asked before the panel's active state changes, or the opening sound would not
// play. Closing is silent here; Back plays its own sound first. The flag is cleared as the
// promotion returns, so a second close does not show it again.
void uiSettingsPanel::SettingsEnabler(bool act) {
  if (act && !IsOpen()) PlayButtonSound();
  ShowSwitches();
  ButtonsEnabler(act);
  if (panel) panel->SetActive(act);
  if (uiHomeScreen* home = Home()) home->HomeButtonsEnabler(!act);
  if (!act && hidPromotion_) {
    hidPromotion_ = false;
    if (SDKController* sdk = SDKController::Instance()) sdk->ShowCPVideo();
  }
}

void uiSettingsPanel::ShowSwitches() {
  ShowSwitch(musicSwitch.Get(), SettingOn(*this, StoredKeys::MUSIC));
  ShowSwitch(effectsSwitch.Get(), SettingOn(*this, StoredKeys::SOUND_EFFECTS));
  ShowSwitch(vibrationSwitch.Get(), SettingOn(*this, StoredKeys::VIBRATION));
  // Without advertising there is no consent to ask about.
  if (privacyButton)
    privacyButton->gameObject().SetActive(game_ != nullptr && game_->adsManager != nullptr);
}

void uiSettingsPanel::ButtonsEnabler(bool act) {
  for (Button* b : {musicSwitch.Get(), effectsSwitch.Get(), privacyButton.Get(),
                    languageButton.Get(), closeButton.Get()})
    if (b != nullptr) b->SetInteractable(act);
  // Where nothing can vibrate the switch keeps its setting but cannot be pressed.
  const Vibration* vibration = scene().GetSystem<Vibration>();
  if (vibrationSwitch)
    vibrationSwitch->SetInteractable(act && vibration != nullptr && vibration->hasDevice());
}

// The press sound goes through the effects channel and is played whichever way the music is
// switched.
void uiSettingsPanel::ToggleMusic() {
  PlayButtonSound();
  const bool on = !SettingOn(*this, StoredKeys::MUSIC);
  StoreSetInt(*this, StoredKeys::MUSIC, on ? 1 : 0);
  if (audio_ != nullptr) audio_->SetMusicOn(on);
  ShowSwitch(musicSwitch.Get(), on);
}

void uiSettingsPanel::ToggleEffects() {
  const bool on = !SettingOn(*this, StoredKeys::SOUND_EFFECTS);
  StoreSetInt(*this, StoredKeys::SOUND_EFFECTS, on ? 1 : 0);
  if (audio_ != nullptr) audio_->SetEffectsOn(on);
  // Heard only when effects come on: the press sound confirms them.
  PlayButtonSound();
  ShowSwitch(effectsSwitch.Get(), on);
}

void uiSettingsPanel::ToggleVibration() {
  PlayButtonSound();
  const bool on = !SettingOn(*this, StoredKeys::VIBRATION);
  StoreSetInt(*this, StoredKeys::VIBRATION, on ? 1 : 0);
  ShowSwitch(vibrationSwitch.Get(), on);
}

void uiSettingsPanel::OpenPrivacy() {
  uiHomeScreen* home = Home();
  if (home != nullptr && home->adsConsent) home->adsConsent->ConsentEnabler(true);
}

// The panel closes first, which gives the home screen its buttons back, and only then does the
// home screen move on to the language screen.
void uiSettingsPanel::OpenLanguage() {
  SettingsEnabler(false);
  if (uiHomeScreen* home = Home()) home->GoToSelectLanguage();
}

void uiSettingsPanel::Back() {
  PlayButtonSound();
  SettingsEnabler(false);
}

}  // namespace upward
