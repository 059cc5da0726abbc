#pragma once
// What the play tells and asks the screens above it: a run's result, the HUD's figures, the pause
// flag and the HUD band the camera keeps clear. The screen manager provides it to the scene
// (`Scene::Service<PlayScreens>`) while it exists; a scene without screens shows nothing of this.
#include <optional>

namespace upward {

class PlayScreens {
 public:
  // A run ended in a death: the result screen offers the rewarded advertisement when one is
  // ready (or hides the offer), shows whether the score is a new best, and replaces the in-game
  // screen.
  virtual void RunLost(bool rewardedReady, bool newBest) = 0;
  // The rewarded advertisement paid out: the result screen shows the coins and offers no more.
  virtual void RewardPaid(int coins) = 0;
  // A stage was cleared: the HUD shows the run's coins, score and best.
  virtual void StageCleared(int coins, int score, int best) = 0;
  // The next stage was entered: the HUD's stage counter moves on.
  virtual void StageEntered() = 0;

  virtual bool IsGamePaused() const = 0;
  // Whether the result screen is the screen on show.
  virtual bool ResultOnShow() const = 0;
  // Whether the in-game screen exists.
  virtual bool HasHud() const = 0;
  // The height of the in-game screen's top band over the play column, in the column's reference
  // units: its pills and buttons and the hint under them, as its template lays them out (on a
  // landscape screen they stand beside the column, and the band is empty). None without the
  // screen or its canvas.
  virtual std::optional<float> HudBandHeight() const = 0;

 protected:
  ~PlayScreens() = default;
};

}  // namespace upward
