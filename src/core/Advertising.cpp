#include "core/Advertising.h"

namespace upward {

// No advertising wrapper exists in this build (the outside-SDK services add it): there is never an
// advertisement loaded, and showing or hiding one does nothing.
bool IsInterstitialLoaded(AdsManager* /*ads*/) { return false; }
bool IsRewardedLoaded(AdsManager* /*ads*/) { return false; }
void ShowInterstitial(AdsManager* /*ads*/) {}
void ShowBanner(AdsManager* /*ads*/) {}
void HideBanner(AdsManager* /*ads*/) {}
void ShowRewardedVideo(AdsManager* /*ads*/, std::function<void()> /*earned*/,
                       std::function<void()> /*cancelled*/) {}
void ShowCrossPromotion() {}
void HideCrossPromotion() {}

}  // namespace upward
