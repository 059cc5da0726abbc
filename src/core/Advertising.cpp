#include "core/Advertising.h"

namespace upward {

// No wrapper type exists in this build: there is never an advertisement to show.
bool IsInterstitialLoaded(AdsManager* ads) { return ads != nullptr && false; }
bool IsRewardedLoaded(AdsManager* ads) { return ads != nullptr && false; }
void ShowInterstitial(AdsManager* /*ads*/) {}
void ShowBanner(AdsManager* /*ads*/) {}
void HideBanner(AdsManager* /*ads*/) {}
void ShowRewardedVideo(AdsManager* /*ads*/, std::function<void()> /*earned*/,
                       std::function<void()> /*cancelled*/) {}
void ShowCrossPromotion() {}
void HideCrossPromotion() {}

}  // namespace upward
