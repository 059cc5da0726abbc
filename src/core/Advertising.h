#pragma once
// The game's side of advertising: what the game asks of the advertising wrapper, which the
// services provide. Without a wrapper (a scene without advertising) every call acts as "no
// advertisement loaded" and does nothing.
#include <functional>

namespace upward {

class Advertising {
 public:
  virtual bool IsLoadedInterstitial() const = 0;
  virtual bool IsRewardedVideoReady() const = 0;
  virtual void ShowInterstitial() = 0;
  virtual void ShowBanner() = 0;
  virtual void HideBanner() = 0;
  // Exactly one of the handlers runs after the advertisement closes.
  virtual void ShowRewardedVideo(std::function<void()> earned, std::function<void()> cancelled) = 0;

 protected:
  ~Advertising() = default;
};

bool IsInterstitialLoaded(Advertising* ads);
bool IsRewardedLoaded(Advertising* ads);
void ShowInterstitial(Advertising* ads);
void ShowBanner(Advertising* ads);
void HideBanner(Advertising* ads);
void ShowRewardedVideo(Advertising* ads, std::function<void()> earned,
                       std::function<void()> cancelled);

}  // namespace upward
