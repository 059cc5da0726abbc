#pragma once
// The screen manager's answer to what the play tells and asks the screens.
#include "world/PlayScreens.h"

namespace upward {

class UIManager;

class PlayScreensLink final : public PlayScreens {
 public:
  explicit PlayScreensLink(UIManager& ui) : ui_(ui) {}

  void RunLost(bool rewardedReady, bool newBest) override;
  void RewardPaid(int coins) override;
  void StageCleared(int coins, int score, int best) override;
  void StageEntered() override;
  bool IsGamePaused() const override;
  bool ResultOnShow() const override;
  bool HasHud() const override;
  std::optional<float> HudBandHeight() const override;

 private:
  UIManager& ui_;
};

}  // namespace upward
