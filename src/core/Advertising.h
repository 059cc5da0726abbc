#pragma once
// The game's side of the advertising wrapper. Without a wrapper (a scene without advertising) every
// call acts as "no advertisement loaded" and does nothing.
#include <functional>

namespace upward {

class AdsManager;

bool IsInterstitialLoaded(AdsManager* ads);
bool IsRewardedLoaded(AdsManager* ads);
void ShowInterstitial(AdsManager* ads);
void ShowBanner(AdsManager* ads);
void HideBanner(AdsManager* ads);
// Shows the rewarded advertisement; exactly one of the handlers runs after it closes.
void ShowRewardedVideo(AdsManager* ads, std::function<void()> earned,
                       std::function<void()> cancelled);

}  // namespace upward
