/*
 * Keeps three kinds of advertisement loaded and decides when each may be shown. Nothing is
 * requested until consent is known: Start uses a stored answer, SetConsent a new one, and both
 * lead to Activate, which runs its course only once. The network's events mostly just record what
 * happened, as flags or retry times; Update acts on those each frame, asking again after failed
 * loads, showing a delayed interstitial and running the reward actions. A closed interstitial or
 * rewarded advertisement is replaced at once by a new request.
 */
#include "services/AdsManager.h"

#include <algorithm>

#include "core/GameStore.h"
#include "core/StoredKeys.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/ads/AdNetwork.h"
#include "platform/input/Input.h"
#include "world/GameManager.h"
#include "world/PlayScreens.h"

namespace upward {

AdNetwork* AdsManager::network() const { return scene().GetSystem<AdNetwork>(); }

double AdsManager::Now() const { return scene().time().realTime; }

// Minus one stands for no stored answer, so it must stay outside the valid answers 0 and 1.
// Without a store the result is also none, which callers treat as not asked yet.
std::optional<int> AdsManager::GetConsent() const {
  PreferenceStore* store = StoreOf(*this);
  if (store == nullptr) return std::nullopt;
  constexpr int ABSENT = -1;
  const int value = StoreGetInt(*this, StoredKeys::ADS_CONSENT, ABSENT);
  if (value == ABSENT) return std::nullopt;
  if (value != 0 && value != 1) {
    // A damaged value: ask again rather than guess what the player said.
    Log("advertising: stored consent ", value, " is neither 0 nor 1; asking again");
    return std::nullopt;
  }
  return value;
}

void AdsManager::Start() {
  if (std::optional<int> consent = GetConsent()) Activate(*consent);
}

// Anything but 1 is stored as 0, the non-personalised choice, so GetConsent later finds a valid
// value. Once advertising runs, a changed answer only updates the network's setting; the
// advertisements already requested are not asked for again.
void AdsManager::SetConsent(int consent) {
  consent = consent == 1 ? 1 : 0;
  StoreSetInt(*this, StoredKeys::ADS_CONSENT, consent);
  StoreSave(*this);
  if (activated_) {
    if (AdNetwork* ads = network()) ads->SetPersonalised(consent == 1);
    return;
  }
  Activate(consent);
}

// Without a network this returns before activated_ is set, so a later call can still start the
// advertising. The consent choice is handed over before the network is initialised and before the
// first requests go out.
void AdsManager::Activate(int consent) {
  AdNetwork* ads = network();
  if (ads == nullptr || activated_) return;
  activated_ = true;
  ads->SetPersonalised(consent == 1);
  ads->Initialize(APP_ID_ANDROID);
  RequestBanner();
  RequestInterstitial();
  RequestRewardedVideo();
}

void AdsManager::RequestBanner() {
  AdNetwork* ads = network();
  if (ads == nullptr) return;
  bannerView = ads->CreateBanner(BANNER_ANDROID, AdSize::Banner, AdPosition::Bottom);
  bannerView->OnAdLoaded = [this] { HandleOnBannerAdLoaded(); };
  bannerView->OnAdFailedToLoad = [this](const std::string& m) { HandleOnBannerAdFailedToLoad(m); };
  bannerView->OnAdOpening = [this] { HandleOnAdOpened(); };
  bannerView->OnAdClosed = [this] { HandleOnAdClosed(); };
  bannerView->OnAdLeavingApplication = [this] { HandleOnAdLeavingApplication(); };
  bannerView->LoadAd(AdRequest{});
  // The banner starts loading but stays out of sight until ShowBanner is called.
  bannerView->Hide();
}

void AdsManager::RequestInterstitial() {
  AdNetwork* ads = network();
  if (ads == nullptr) return;
  // This request takes the place of any retry still pending, so Update does not ask a second time
  // for the same advertisement. The delay itself is kept, so repeated failures go on lengthening
  // the wait.
  interstitialRetry_.at = -1.0;
  interstitial = ads->CreateInterstitial(INTERSTITIAL_ANDROID);
  interstitial->OnAdLoaded = [this] {
    interstitialRetry_.Loaded();
    HandleOnAdLoaded();
  };
  interstitial->OnAdFailedToLoad = [this](const std::string& m) {
    HandleOnInterstitialAdFailedToLoad(m);
  };
  interstitial->OnAdOpening = [this] { HandleOnAdOpened(); };
  interstitial->OnAdClosed = [this] { HandleOnInterstitialAdClosed(); };
  interstitial->OnAdLeavingApplication = [this] { HandleOnAdLeavingApplication(); };
  interstitial->LoadAd(AdRequest{});
}

void AdsManager::RequestRewardedVideo() {
  AdNetwork* ads = network();
  if (ads == nullptr) return;
  rewardedRetry_.at = -1.0;
  rewardedVideo = ads->CreateRewarded(REWARDED_VIDEO_ANDROID);
  rewardedVideo->OnAdLoaded = [this] {
    rewardedRetry_.Loaded();
    HandleOnAdLoaded();
  };
  rewardedVideo->OnAdOpening = [this] { HandleOnAdOpened(); };
  rewardedVideo->OnAdClosed = [this] { HandleRewardedOnAdClosed(); };
  rewardedVideo->OnUserEarnedReward = [this] { HandleUserEarnedReward(); };
  rewardedVideo->OnAdFailedToLoad = [this](const std::string& m) {
    HandleRewardedOnAdFailedToLoad(m);
  };
  rewardedVideo->OnAdFailedToShow = [this](const std::string& m) {
    HandleRewardedOnAdFailedToShow(m);
  };
  rewardedVideo->LoadAd(AdRequest{});
}

void AdsManager::ShowBanner() {
  if (bannerView) bannerView->Show();
}

void AdsManager::HideBanner() {
  if (bannerView) bannerView->Hide();
}

// Only requests that find an advertisement loaded are counted: the first and second return, the
// third goes on, then the sixth. A request held back by the tap guard has already used its turn;
// if the result screen is gone when the guard ends, that turn is lost and the next one comes three
// ready requests later.
void AdsManager::ShowInterstitial() {
  if (!IsLoadedInterstitial()) return;
  ++intCount;
  if (intCount % 3 != 0) return;
  // A tap meant for the climb must not land on the advertisement: too soon after one, the show
  // waits (Update) until the guard has passed, and then happens only on the result screen.
  if (Now() - lastTapTime_ < INTERSTITIAL_TAP_GUARD) {
    interstitialWaiting_ = true;
    return;
  }
  interstitial->Show();
}

bool AdsManager::IsLoadedInterstitial() const { return interstitial && interstitial->IsLoaded(); }

bool AdsManager::IsRewardedVideoReady() const { return rewardedVideo && rewardedVideo->IsLoaded(); }

void AdsManager::ShowRewardedVideo(std::function<void()> earned, std::function<void()> cancelled) {
  if (!rewardedVideo) return;
  actionEarnReward = std::move(earned);
  actionCancelReward = std::move(cancelled);
  rewardedVideo->Show();
}

// The tap is recorded first, so the guard below counts from the newest one. With a tap at 10.0 and
// a request at 10.4 the show would come at 11.0, but another tap at 10.8 moves it to 11.8.
void AdsManager::Update() {
  if (Input* input = scene().GetSystem<Input>(); input != nullptr && input->GetPointerDown())
    lastTapTime_ = Now();

  if (interstitialWaiting_ && Now() - lastTapTime_ >= INTERSTITIAL_TAP_GUARD) {
    interstitialWaiting_ = false;
    const PlayScreens* screens = scene().Service<PlayScreens>();
    if (screens != nullptr && screens->ResultOnShow() && IsLoadedInterstitial())
      interstitial->Show();
  }

  // Only an advertisement whose load failed is asked for again: a loaded one is kept until shown.
  const double now = Now();
  if (bannerRetry_.Due(now)) {
    bannerRetry_.at = -1.0;
    // The same banner, loaded again, so that it keeps whether the screen wants it shown.
    if (bannerView && !bannerView->IsLoaded()) bannerView->LoadAd(AdRequest{});
  }
  if (interstitialRetry_.Due(now)) {
    // Cleared before the new request, so the retry fires once; if that load fails too, its handler
    // sets the next time.
    interstitialRetry_.at = -1.0;
    if (!IsLoadedInterstitial()) RequestInterstitial();
  }
  if (rewardedRetry_.Due(now)) {
    rewardedRetry_.at = -1.0;
    if (!IsRewardedVideoReady()) RequestRewardedVideo();
  }

  // Runs at most one action per closed advertisement, the earned one if a reward was reported and
  // otherwise the cancelled one. Both flags are cleared afterwards, so the next advertisement
  // starts without a claim left over.
  if (!closeRewarded) return;
  if (claimRewarded) {
    if (actionEarnReward) actionEarnReward();
    claimRewarded = false;
  } else if (actionCancelReward) {
    actionCancelReward();
  }
  closeRewarded = false;
}

void AdsManager::LoadRetry::Failed(double now) {
  // Asking again at once would spin against a failing network: wait 1, 2, 4 ... 60 seconds.
  at = now + delay;
  // After a wait of 32 seconds, doubling gives 64, which the cap cuts to 60; the wait then stays
  // at 60 until a load succeeds.
  delay = std::min(delay * 2.0, LOAD_RETRY_MAX);
}

void AdsManager::LoadRetry::Loaded() {
  // The network answers again: back to the shortest wait.
  delay = LOAD_RETRY_FIRST;
  at = -1.0;
}

void AdsManager::HandleOnBannerAdLoaded() { bannerRetry_.Loaded(); }

void AdsManager::HandleOnAdLoaded() { Log("HandleAdLoaded event received"); }

void AdsManager::HandleOnAdFailedToLoad(const std::string& message) {
  Log("HandleFailedToReceiveAd event received with message: ", message);
}

void AdsManager::HandleOnBannerAdFailedToLoad(const std::string& message) {
  HandleOnAdFailedToLoad(message);
  bannerRetry_.Failed(Now());
}

void AdsManager::HandleOnInterstitialAdFailedToLoad(const std::string& message) {
  HandleOnAdFailedToLoad(message);
  interstitialRetry_.Failed(Now());
}

void AdsManager::HandleOnAdOpened() { Log("HandleAdOpened event received"); }

void AdsManager::HandleOnAdClosed() { Log("HandleAdClosed event received"); }

void AdsManager::HandleOnInterstitialAdClosed() {
  Log("HandleAdClosed event received");
  RequestInterstitial();
}

void AdsManager::HandleOnAdLeavingApplication() {
  Log("HandleAdLeavingApplication event received");
}

// Only notes the reward. The player's earned action waits for the close event and then runs from
// Update.
void AdsManager::HandleUserEarnedReward() {
  claimRewarded = true;
  ++rewardsEarned_;
}

// Sets the flag that Update turns into the earned or cancelled action, and starts loading the next
// advertisement without waiting for that.
void AdsManager::HandleRewardedOnAdClosed() {
  closeRewarded = true;
  RequestRewardedVideo();
}

void AdsManager::HandleRewardedOnAdFailedToLoad(const std::string& /*message*/) {
  rewardedRetry_.Failed(Now());
}

void AdsManager::HandleRewardedOnAdFailedToShow(const std::string& /*message*/) {
  // One the network still holds loaded (it was refused while another was up) is kept.
  if (!IsRewardedVideoReady()) RequestRewardedVideo();
}

}  // namespace upward
