#include "core/Advertising.h"

namespace upward {

// Every call tolerates a missing wrapper (a scene without advertising, such as a stage test):
// nothing is loaded and nothing is shown.
bool IsInterstitialLoaded(Advertising* ads) {
  return ads != nullptr && ads->IsLoadedInterstitial();
}
bool IsRewardedLoaded(Advertising* ads) { return ads != nullptr && ads->IsRewardedVideoReady(); }
void ShowInterstitial(Advertising* ads) {
  if (ads != nullptr) ads->ShowInterstitial();
}
void ShowBanner(Advertising* ads) {
  if (ads != nullptr) ads->ShowBanner();
}
void HideBanner(Advertising* ads) {
  if (ads != nullptr) ads->HideBanner();
}
void ShowRewardedVideo(Advertising* ads, std::function<void()> earned,
                       std::function<void()> cancelled) {
  if (ads != nullptr) ads->ShowRewardedVideo(std::move(earned), std::move(cancelled));
}

}  // namespace upward
