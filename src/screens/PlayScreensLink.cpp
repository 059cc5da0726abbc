/*
 * Turns the play's events into calls on the in-game and result screens, and answers its questions
 * from the UI manager's current state. It keeps nothing but the manager reference and looks the
 * screens up again on each call. A screen that is absent is skipped, yet a lost run still changes
 * the UI state.
 */
#include "screens/PlayScreensLink.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "screens/UIManager.h"
#include "screens/uiIngame.h"
#include "screens/uiResultScreen.h"

namespace upward {
namespace {

// The canvas-unit bottom of a HUD element that lies over the play column: a label's pill is the
// image it sits on. On a landscape screen the HUD can sit beside the column, over scenery alone.
float BottomOf(GameObject* o, float bottom, const UIRect& column) {
  // Folds one element into a running minimum; y grows upwards, so the smallest yMin is the HUD's
  // lowest edge. From 900, a label at 850 on a pill at 840 gives 840. A null element changes
  // nothing.
  if (o == nullptr) return bottom;
  for (GameObject* part : {o, o->parentObject()}) {
    if (part == nullptr) continue;
    // A parent without an image is mere layout, and counting its rect could stretch the band far
    // below what is drawn.
    if (part != o && part->GetComponent<Image>() == nullptr) continue;
    if (const RectTransform* rt = part->GetComponent<RectTransform>()) {
      const UIRect r = rt->rect();
      if (r.xMax() <= column.xMin() || r.xMin() >= column.xMax()) continue;
      bottom = std::min(bottom, r.yMin());
    }
  }
  return bottom;
}

}  // namespace

void PlayScreensLink::RunLost(bool rewardedReady, bool newBest) {
  // The ads button and the best-score state are set before the switch; entering END_SCREEN then
  // fills in score and coins through EnterResult.
  if (uiResultScreen* result = ui_.GetUIResultScreen()) {
    if (rewardedReady) {
      result->AdsActivator(true);
    } else {
      result->ForceAdsActivator(false);
    }
    result->NewHighScoreCheck(newBest);
  }
  ui_.ChangeUIState(UIManager::INGAME_SCREEN, UIManager::END_SCREEN);
}

void PlayScreensLink::RewardPaid(int coins) {
  if (uiResultScreen* result = ui_.GetUIResultScreen()) {
    result->TotalCoinsGet(coins);
    result->ForceAdsActivator(false);
  }
}

void PlayScreensLink::StageCleared(int coins, int score, int best) {
  if (uiIngame* hud = ui_.GetUIInGame()) {
    hud->ChangeCoinsGet(coins);
    hud->ChangeCurrentScore(score);
    hud->ChangeBestScore(best);
  }
}

void PlayScreensLink::StageEntered() {
  if (uiIngame* hud = ui_.GetUIInGame()) hud->ChangeStageText();
}

bool PlayScreensLink::IsGamePaused() const { return ui_.isGamePaused; }

bool PlayScreensLink::ResultOnShow() const { return ui_.ScreenOnShow() == UIManager::END_SCREEN; }

bool PlayScreensLink::HasHud() const { return ui_.GetUIInGame() != nullptr; }

// Empty when the HUD, its RectTransform or its canvas is absent, but 0 when the HUD exists and no
// part overlaps the column.
std::optional<float> PlayScreensLink::HudBandHeight() const {
  uiIngame* hud = ui_.GetUIInGame();
  if (hud == nullptr) return std::nullopt;
  const RectTransform* screen = hud->gameObject().GetComponent<RectTransform>();
  const Canvas* canvas = screen != nullptr ? screen->canvas() : nullptr;
  if (canvas == nullptr) return std::nullopt;
  const UIRect column = canvas->columnRect();
  const float top = canvas->rect().yMax();
  float bottom = top;
  for (Text* t : {hud->bestScore.Get(), hud->score.Get(), hud->coin.Get(), hud->stageText.Get()})
    bottom = BottomOf(t != nullptr ? &t->gameObject() : nullptr, bottom, column);
  bottom = BottomOf(hud->pauseButton ? &hud->pauseButton->gameObject() : nullptr, bottom, column);
  bottom = BottomOf(hud->tutorial.Get(), bottom, column);
  bottom = BottomOf(hud->tutorialText.Get(), bottom, column);
  // In the column's reference units: the canvas's own in the portrait column, scaled on a wide
  // canvas.
  const float units =
      canvas->columnScale() > 0.0f ? canvas->scaleFactor() / canvas->columnScale() : 1.0f;
  // With top 1920, bottom 1700, scale factor 1 and column scale 0.5, the band is 220 * 2 = 440.
  return (top - bottom) * units;
}

}  // namespace upward
