/*
 * Asks the advertising consent question over the home screen while the wrapper holds no answer,
 * and passes the reply on as 1 or 0. Opening and closing both go through ConsentEnabler, which
 * also locks or frees the home buttons and brings a hidden promotion back.
 */
#include "screens/uiAdsConsent.h"

#include "effects/AudioManager.h"
#include "platform/GameObject.h"
#include "platform/ui/Button.h"
#include "screens/UIManager.h"
#include "screens/uiHomeScreen.h"
#include "services/AdsManager.h"
#include "services/SDKController.h"
#include "world/GameManager.h"

namespace upward {

void uiAdsConsent::Awake() {
  game_ = GameManager::Instance();
  audio_ = AudioManager::Instance();
  ui_ = UIManager::Instance();
}

AdsManager* uiAdsConsent::Ads() const {
  return game_ != nullptr ? AdsManagerOf(game_->adsManager) : nullptr;
}

void uiAdsConsent::Start() {
  if (personalised) personalised->AddListener([this] { Answer(1); });
  if (nonPersonalised) nonPersonalised->AddListener([this] { Answer(0); });
}

void uiAdsConsent::OnEnable() {
  AdsManager* ads = Ads();
  if (ads != nullptr && !ads->GetConsent().has_value()) ConsentEnabler(true);
}

bool uiAdsConsent::IsOpen() const { return panel && panel->activeSelf(); }

void uiAdsConsent::Update() {
  if (!IsOpen()) return;
  // The start-up shows the promotion panel after this panel opened, so it is looked for every
  // frame rather than once at opening.
  SDKController* sdk = SDKController::Instance();
  if (sdk != nullptr && sdk->panelShown()) {
    sdk->HideCPVideo();
    hidPromotion_ = true;
  }
}

void uiAdsConsent::ConsentEnabler(bool act) {
  // Without an advertising wrapper a request to open turns into a close, so the home buttons are
  // not locked behind a question that cannot be answered.
  if (Ads() == nullptr) act = false;
  if (audio_ != nullptr && act && !IsOpen()) audio_->PlaySFX(AudioManager::BUTTON);
  // The panel switches before the home screen is told, because HomeButtonsEnabler reads IsOpen()
  // to decide whether the buttons may be freed.
  if (panel) panel->SetActive(act);
  if (uiHomeScreen* home = ui_ != nullptr ? ui_->GetUIHomeScreen() : nullptr)
    home->HomeButtonsEnabler(!act);
  if (!act && hidPromotion_) {
    hidPromotion_ = false;
    if (SDKController* sdk = SDKController::Instance()) sdk->ShowCPVideo();
  }
}

void uiAdsConsent::Answer(int consent) {
  if (audio_ != nullptr) audio_->PlaySFX(AudioManager::BUTTON);
  if (AdsManager* ads = Ads()) {
    // Read before the answer is passed on, so the banner request depends on the state the player
    // answered in.
    const bool first = !ads->IsActivated();
    ads->SetConsent(consent);
    // The home screen asked for the banner before there was one; it shows once it loads.
    if (first) ads->ShowBanner();
  }
  ConsentEnabler(false);
}

void uiAdsConsent::Back() {
  AdsManager* ads = Ads();
  if (ads != nullptr && !ads->GetConsent().has_value()) {
    Answer(0);
    return;
  }
  ConsentEnabler(false);
}

}  // namespace upward
