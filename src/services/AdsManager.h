#pragma once
// The game's one wrapper around the advertising network: keeps a banner, an interstitial and a
// rewarded advertisement loaded (a failed load is asked for again after a wait that doubles),
// shows the banner on request, shows an interstitial on every third request that finds one ready,
// and runs a rewarded advertisement with an earned and a cancelled action, both run from the
// per-frame step on the main loop.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/Advertising.h"
#include "platform/Component.h"

namespace upward {

class AdNetwork;
class BannerAd;
class InterstitialAd;
class RewardedAd;

class AdsManager : public Component, public Advertising {
 public:
  std::shared_ptr<BannerAd> bannerView;
  std::shared_ptr<InterstitialAd> interstitial;
  std::shared_ptr<RewardedAd> rewardedVideo;
  std::string APP_ID_ANDROID;
  std::string BANNER_ANDROID;
  std::string INTERSTITIAL_ANDROID;
  std::string REWARDED_VIDEO_ANDROID;
  std::string APP_ID_IOS;
  std::string BANNER_IOS;
  std::string INTERSTITIAL_IOS;
  std::string REWARDED_VIDEO_IOS;
  std::function<void()> actionEarnReward;
  std::function<void()> actionCancelReward;
  int intCount = 0;
  bool claimRewarded = false;
  bool closeRewarded = false;

  // Seconds an advertisement waits before it is asked for again after a failed load: doubling
  // from the first up to the last, back to the first once one loads. The same for all three.
  static constexpr double LOAD_RETRY_FIRST = 1.0;
  static constexpr double LOAD_RETRY_MAX = 60.0;
  // An interstitial never opens sooner than this after the player's last tap.
  static constexpr double INTERSTITIAL_TAP_GUARD = 1.0;

  // First activation: with the player's consent known, starts the network and makes the three
  // requests; otherwise waits for the answer.
  void Start() override;
  // The close handling of the rewarded advertisement, the retry and the paced interstitial.
  void Update() override;

  // The player's answer to the consent question (0: non-personalised, 1: personalised): stored,
  // and the advertising started if it was waiting for it.
  void SetConsent(int consent);
  // The stored answer; none while the player has not been asked.
  std::optional<int> GetConsent() const;
  bool IsActivated() const { return activated_; }

  void RequestBanner();
  void RequestInterstitial();
  void RequestRewardedVideo();
  void ShowBanner() override;
  void HideBanner() override;
  void ShowInterstitial() override;
  bool IsLoadedInterstitial() const override;
  bool IsRewardedVideoReady() const override;
  void ShowRewardedVideo(std::function<void()> earned, std::function<void()> cancelled) override;

  // The network's events.
  void HandleOnBannerAdLoaded();
  void HandleOnAdLoaded();
  void HandleOnAdFailedToLoad(const std::string& message);
  void HandleOnBannerAdFailedToLoad(const std::string& message);
  void HandleOnInterstitialAdFailedToLoad(const std::string& message);
  void HandleOnAdOpened();
  void HandleOnAdClosed();
  void HandleOnInterstitialAdClosed();
  void HandleOnAdLeavingApplication();
  void HandleUserEarnedReward();
  void HandleRewardedOnAdClosed();
  void HandleRewardedOnAdFailedToLoad(const std::string& message);
  void HandleRewardedOnAdFailedToShow(const std::string& message);

  // For the dump: rewards the network reported, and whether a paced interstitial is waiting.
  int rewardsEarned() const { return rewardsEarned_; }
  bool interstitialWaiting() const { return interstitialWaiting_; }
  double rewardedRetryAt() const { return rewardedRetry_.at; }
  double bannerRetryAt() const { return bannerRetry_.at; }
  double interstitialRetryAt() const { return interstitialRetry_.at; }

 private:
  // When a failed load is asked for again.
  struct LoadRetry {
    double delay = LOAD_RETRY_FIRST;
    // Real time of the next request; negative when none is waiting.
    double at = -1.0;
    void Failed(double now);
    void Loaded();
    bool Due(double now) const { return at >= 0.0 && now >= at; }
  };

  AdNetwork* network() const;
  double Now() const;
  void Activate(int consent);

  bool activated_ = false;
  int rewardsEarned_ = 0;
  LoadRetry bannerRetry_;
  LoadRetry interstitialRetry_;
  LoadRetry rewardedRetry_;
  double lastTapTime_ = -1e9;
  bool interstitialWaiting_ = false;
};

// The wrapper behind the game's advertising link, the one kind of wrapper there is; null for none.
inline AdsManager* AdsManagerOf(Advertising* ads) { return static_cast<AdsManager*>(ads); }

}  // namespace upward
