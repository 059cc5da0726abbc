// A whole run through the real game: start-up, play, real physics, the screens and the store.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/ScoreSystem.h"
#include "e2e/GameRun.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Text.h"
#include "screens/uiHomeScreen.h"
#include "screens/uiIngame.h"
#include "screens/uiPauseScreen.h"
#include "screens/uiResultScreen.h"
#include "world/BackgroundController.h"
#include "world/StageController.h"

namespace upward::test {
namespace {

int CountLines(const std::filesystem::path& file) {
  std::ifstream in(file);
  int n = 0;
  for (std::string line; std::getline(in, line);) n += line.empty() ? 0 : 1;
  return n;
}

std::string TextOf(const Ref<Text>& t) { return t ? t->text() : std::string("(none)"); }

struct RunTest : ::testing::Test {
  // Taps below the HUD every 0.2 s until done holds or the time runs out.
  bool TapUntil(GameRun& run, const std::function<bool()>& done, double maxSeconds = 6.0) {
    const double end = run.app().clock().Now() + maxSeconds;
    while (run.app().clock().Now() < end) {
      run.Tap(0.5f, 0.4f);
      for (int frame = 0; frame < 6; ++frame) {  // a tap every 0.2 s, watched every frame
        if (done()) return true;
        run.Frames(1);
      }
    }
    return done();
  }
  bool Started(GameRun& run) { return run.game().isGameStarted && !run.game().isGameEnded; }
  FixtureData data;
};

TEST_F(RunTest, ClimbScoreNextStageDeathResultRetryPauseAndHome) {
  GameRun run("", "en_GB", {}, data.str());
  ASSERT_TRUE(run.StartUp());
  ASSERT_EQ(run.ui().ScreenOnShow(), UIManager::HOME_SCREEN);

  run.ui().GetUIHomeScreen()->GoToGameplay();
  EXPECT_EQ(run.ui().ScreenOnShow(), UIManager::INGAME_SCREEN);
  StageController& stages = *run.game().GetStageSystem();
  uiIngame& hud = *run.ui().GetUIInGame();

  // The character falls onto the diamond: the stage shows, and after the pickup pause play starts.
  ASSERT_TRUE(run.RunUntil([&] { return Started(run); }, 5.0));
  ASSERT_TRUE(stages.stage[0]);
  EXPECT_TRUE(stages.stage[0]->activeSelf());
  EXPECT_EQ(TextOf(hud.stageText), "Stage 1");

  // Taps climb to the finish line.
  ASSERT_TRUE(TapUntil(run, [&] { return run.game().GetScore() == 1; }));
  EXPECT_FALSE(run.game().isGameStarted);
  EXPECT_FALSE(stages.stage[0]->activeSelf());
  EXPECT_EQ(run.app().store()->GetInt("BestScore", 0), 1);
  EXPECT_EQ(TextOf(hud.score), "1");
  EXPECT_EQ(TextOf(hud.bestScore), "1");
  EXPECT_EQ(TextOf(hud.coin), "10");
  EXPECT_TRUE(run.game().backgroundControl->diamond->activeSelf());

  // Falling back onto the diamond starts the next stage, which is stored.
  ASSERT_TRUE(run.RunUntil([&] { return Started(run); }, 5.0));
  EXPECT_EQ(stages.stageCount(), 1);
  EXPECT_EQ(run.app().store()->GetInt("Stage", 0), 1);
  EXPECT_TRUE(stages.stage[1]->activeSelf());
  EXPECT_EQ(TextOf(hud.stageText), "Stage 2");

  // A deadly area ends the run; a second deadly area in the 0.8 s changes nothing.
  const auto analytics = std::filesystem::path(run.prefDir()) / "analytics.jsonl";
  ASSERT_TRUE(TapUntil(run, [&] { return run.game().isGameEnded; }));
  const double deathAt = run.scene().time().gameTime;
  for (int i = 0; i < 3; ++i) {
    run.Tap(0.5f, 0.4f);
    run.RunFor(0.15);
  }
  ASSERT_TRUE(run.RunUntil([&] { return run.ui().ScreenOnShow() == UIManager::END_SCREEN; }, 2.0));
  EXPECT_NEAR(run.scene().time().gameTime - deathAt, 0.8, 0.05);
  EXPECT_EQ(CountLines(analytics), 1);
  EXPECT_EQ(run.app().store()->GetInt("Coin", 0), 10);
  uiResultScreen& result = *run.ui().GetUIResultScreen();
  EXPECT_EQ(TextOf(result.scoreText), "1");
  EXPECT_EQ(TextOf(result.coinsGet), "10");
  EXPECT_TRUE(result.highScorePanel->activeSelf());
  EXPECT_FALSE(result.scorePanel->activeSelf());
  EXPECT_FALSE(result.adsButton->activeSelf());  // no rewarded advertisement is loaded

  // Retry fades, resets the run and comes back in play at the same stage.
  result.Retry();
  EXPECT_EQ(run.ui().ScreenOnShow(), 0);  // only the fade overlays during its first steps
  ASSERT_TRUE(
      run.RunUntil([&] { return run.ui().ScreenOnShow() == UIManager::INGAME_SCREEN; }, 3.0));
  EXPECT_EQ(run.game().GetScore(), 0);
  EXPECT_TRUE(run.game().isFirstStarted);
  ASSERT_TRUE(run.RunUntil([&] { return Started(run); }, 5.0));
  EXPECT_EQ(stages.stageCount(), 1);

  // Pause by button, resume by Back; pause when the app goes to the background.
  hud.GoToPause();
  EXPECT_EQ(run.ui().ScreenOnShow(), UIManager::PAUSE_SCREEN);
  EXPECT_EQ(run.scene().time().timeScale, 0.0f);
  EXPECT_TRUE(run.ui().IsGamePaused());
  run.Frames(2);
  run.Back();
  run.Frames(2);
  EXPECT_EQ(run.ui().ScreenOnShow(), UIManager::INGAME_SCREEN);
  EXPECT_EQ(run.scene().time().timeScale, 1.0f);
  run.Pause();
  run.Frames(2);
  run.Resume();
  run.Frames(2);
  EXPECT_EQ(run.ui().ScreenOnShow(), UIManager::PAUSE_SCREEN);

  // Home through the fade: the stage and every character are hidden, the run reset.
  run.scene().FindComponents<uiPauseScreen>().front()->BackToMenu();
  ASSERT_TRUE(run.RunUntil([&] { return run.ui().ScreenOnShow() == UIManager::HOME_SCREEN; }, 3.0));
  EXPECT_FALSE(stages.stage[1]->activeSelf());
  EXPECT_EQ(run.scene().time().timeScale, 1.0f);
  EXPECT_TRUE(run.game().isFirstStarted);
}

TEST_F(RunTest, ADangerContactEndsTheRunWithoutAnAnalyticsEvent) {
  GameRun run("", "en_GB", {{"Stage", "2", true, 2}}, data.str());
  ASSERT_TRUE(run.StartUp());
  run.ui().GetUIHomeScreen()->GoToGameplay();
  ASSERT_TRUE(run.RunUntil([&] { return Started(run); }, 5.0));
  ASSERT_TRUE(TapUntil(run, [&] { return run.game().isGameEnded; }));
  ASSERT_TRUE(run.RunUntil([&] { return run.ui().ScreenOnShow() == UIManager::END_SCREEN; }, 2.0));
  EXPECT_EQ(CountLines(std::filesystem::path(run.prefDir()) / "analytics.jsonl"), 0);
  uiResultScreen& result = *run.ui().GetUIResultScreen();
  EXPECT_FALSE(result.highScorePanel->activeSelf());  // score 0 is no new best
  EXPECT_TRUE(result.scorePanel->activeSelf());
  EXPECT_EQ(TextOf(result.coinsGet), "0");
  // Home from the result screen by the Back key.
  run.Frames(2);
  run.Back();
  ASSERT_TRUE(run.RunUntil([&] { return run.ui().ScreenOnShow() == UIManager::HOME_SCREEN; }, 3.0));
}

}  // namespace
}  // namespace upward::test
