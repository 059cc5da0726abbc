#include "core/Advertising.h"

#include "services/AdsManager.h"

namespace upward {

// Every call tolerates a missing wrapper (a scene without advertising, such as a stage test):
// nothing is loaded and nothing is shown.
bool IsInterstitialLoaded(AdsManager* ads) { return ads != nullptr && ads->IsLoadedInterstitial(); }
bool IsRewardedLoaded(AdsManager* ads) { return ads != nullptr && ads->IsRewardedVideoReady(); }
void ShowInterstitial(AdsManager* ads) {
  if (ads != nullptr) ads->ShowInterstitial();
}
void ShowBanner(AdsManager* ads) {
  if (ads != nullptr) ads->ShowBanner();
}
void HideBanner(AdsManager* ads) {
  if (ads != nullptr) ads->HideBanner();
}
void ShowRewardedVideo(AdsManager* ads, std::function<void()> earned,
                       std::function<void()> cancelled) {
  if (ads != nullptr) ads->ShowRewardedVideo(std::move(earned), std::move(cancelled));
}

}  // namespace upward
