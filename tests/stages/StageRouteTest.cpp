// The stage test and the fairness tool start a stage by a shortcut; these tests hold that the
// shortcut starts it in the very state the game's own route does, and that recordings clear
// their stages through that route.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/StageSnapshot.h"
#include "app/StageTest.h"
#include "core/StoredKeys.h"
#include "hazards/DangerCollide.h"
#include "platform/physics/BoxCollider2D.h"
#include "world/PlayerController.h"
#include "world/SkinController.h"
#include "e2e/GameRun.h"
#include "platform/InputScript.h"
#include "platform/LocalFile.h"
#include "support/TestScene.h"
#include "screens/uiHomeScreen.h"
#include "world/StageController.h"

namespace upward::test {
namespace {

// The stage's state when the player first has control after Play and the diamond.
nlohmann::json RouteSnapshot(int stage) {
  GameRun run("", "en_GB", {PrefSetting{StoredKeys::STAGE, "", true, stage - 1}});
  EXPECT_TRUE(run.StartUp());
  run.ui().GetUIHomeScreen()->GoToGameplay();
  EXPECT_TRUE(run.RunUntil([&] { return run.game().isGameStarted; }, 5.0));
  StageController& stages = *run.game().GetStageSystem();
  GameObject* shown = stages.stage[static_cast<size_t>(stages.GetCurrentStage())].Get();
  EXPECT_NE(shown, nullptr);
  return shown != nullptr ? StageSnapshot(*shown) : nlohmann::json();
}

nlohmann::json ShortcutSnapshot(int stage) {
  nlohmann::json seen;
  StageTestConfig config;
  config.dataDir = DataDir();
  config.stage = stage;
  config.timeLimit = 0.1;
  config.atControl = [&](GameObject& s) { seen = StageSnapshot(s); };
  const StageTestResult r = RunStageTest(config);
  EXPECT_TRUE(r.error.empty()) << r.error;
  return seen;
}

bool Started(GameRun& run) { return run.game().isGameStarted && !run.game().isGameEnded; }

// A stage of every kind: gates, a sliding block, a switching bar, a pendulum, a turret, a random
// turret, a gravity cannon, and mixes of them late in the climb.
constexpr int SAMPLE[] = {5, 11, 19, 27, 35, 43, 51, 98, 157, 200};

TEST(StageRouteTest, TheStageTestStartsAStageAsPlayAndTheDiamondDo) {
  for (int stage : SAMPLE) {
    const nlohmann::json route = RouteSnapshot(stage);
    const nlohmann::json shortcut = ShortcutSnapshot(stage);
    ASSERT_FALSE(shortcut.is_null()) << "stage " << stage;
    EXPECT_EQ(SnapshotDifference(route, shortcut), "") << "stage " << stage;
  }
}

// A run that dies `playing` seconds after it gets control, stays on the result screen, retries
// and gets control again: the stage as the retry meets it, and the route's times as the game
// took them (seconds from control to the death, and from the death to the stage's hiding).
struct Retried {
  nlohmann::json snapshot;
  PhaseRoute route;
};
Retried RetryRoute(int stage, double playing, double onResult) {
  AdsSetup noAds;
  noAds.network.fill = 0.0;  // no interstitial between the result screen and the retry
  GameRun run("", "en_GB", {PrefSetting{StoredKeys::STAGE, "", true, stage - 1}}, "", {}, noAds);
  EXPECT_TRUE(run.StartUp());
  run.ui().GetUIHomeScreen()->GoToGameplay();
  EXPECT_TRUE(run.RunUntil([&] { return run.game().isGameStarted; }, 5.0));
  StageController& stages = *run.game().GetStageSystem();
  GameObject* shown = stages.stage[static_cast<size_t>(stages.GetCurrentStage())].Get();
  if (shown == nullptr) return {};
  const double control = run.scene().time().gameTime;
  run.RunUntil([&] { return run.scene().time().gameTime - control + 1e-9 >= playing; }, 15.0);
  // The character meets a deadly area: the game's own death from here on.
  GameObject& deadly = run.scene().CreateObject("(Deadly)");
  DangerCollide& danger = deadly.AddComponent<DangerCollide>();
  run.Frames(1);
  const double death = run.scene().time().gameTime;
  danger.OnTriggerEnter2D(*run.game().GetSkinSystem()->Current()->gameObject().GetComponent<BoxCollider2D>());
  EXPECT_TRUE(run.RunUntil([&] { return run.ui().ScreenOnShow() == UIManager::END_SCREEN; }, 5.0));
  const double result = run.scene().time().gameTime;
  run.RunUntil([&] { return run.scene().time().gameTime - result + 1e-9 >= onResult; }, 15.0);
  EXPECT_TRUE(run.Press("RetryButton"));
  EXPECT_TRUE(run.RunUntil([&] { return !shown->activeSelf(); }, 5.0));
  const double hidden = run.scene().time().gameTime;
  EXPECT_TRUE(run.RunUntil([&] { return Started(run) && shown->activeSelf(); }, 5.0));
  return {StageSnapshot(*shown), PhaseRoute{death - control, hidden - death}};
}

std::vector<double> Recording(int stage) {
  std::string why;
  const auto text =
      ReadLocalFile(DataDir() + "/" + RecordingPathOf(stage, 0), MAX_INPUT_SCRIPT_BYTES, &why);
  if (!text) return {};
  return JumpTapsOf(ParseInputScript(*text).events);
}

// Plays a recording as a player's taps on the HUD from the moment the player has control: a tap
// at t seconds lands in the first frame of play whose update sees t, as the stage test has it.
// True when the stage was cleared.
bool PlayThrough(GameRun& run, const std::vector<double>& taps, double limit = 30.0) {
  const int startScore = run.game().GetScore();
  size_t next = 0;
  for (int frame = 1; frame <= static_cast<int>(limit * 30.0); ++frame) {
    bool tap = false;
    while (next < taps.size() && taps[next] * 30.0 <= frame + 1e-6) {
      ++next;
      tap = true;
    }
    if (tap) run.Tap(0.5f, 0.4f);
    run.Frames(1);
    if (run.game().GetScore() > startScore) return true;
    if (run.game().isGameEnded) return false;
  }
  return false;
}

// A retry meets the stage where the death and the result screen left its hazards, the turrets
// stopped at the death and the rest run on; the stage test's phases retrace such retries.
TEST(StageRouteTest, TheStageTestRetracesARetryAfterADeath) {
  for (int stage : SAMPLE) {
    for (const auto& [playing, onResult] : {std::pair{0.5, 0.0}, std::pair{1.9, 1.3}}) {
      const Retried real = RetryRoute(stage, playing, onResult);
      ASSERT_FALSE(real.snapshot.is_null()) << "stage " << stage;
      nlohmann::json seen;
      StageTestConfig config;
      config.dataDir = DataDir();
      config.stage = stage;
      config.route = real.route;
      config.timeLimit = 0.1;
      config.atControl = [&](GameObject& s) { seen = StageSnapshot(s); };
      const StageTestResult r = RunStageTest(config);
      ASSERT_TRUE(r.error.empty()) << r.error;
      EXPECT_EQ(SnapshotDifference(real.snapshot, seen), "")
          << "stage " << stage << ", died after " << real.route.playing << " s, hidden "
          << real.route.ended << " s later";
    }
  }
}

TEST(StageRouteTest, RecordingsClearTheirStagesAfterPlayAndTheDiamond) {
  for (int stage : SAMPLE) {
    GameRun run("", "en_GB", {PrefSetting{StoredKeys::STAGE, "", true, stage - 1}});
    ASSERT_TRUE(run.StartUp());
    run.ui().GetUIHomeScreen()->GoToGameplay();
    ASSERT_TRUE(run.RunUntil([&] { return Started(run); }, 5.0)) << "stage " << stage;
    EXPECT_TRUE(PlayThrough(run, Recording(stage))) << "stage " << stage;
  }
}

// The next stage after a finish line: the character falls back onto the diamond from the top
// of the climb, so the touch comes at another moment than after Play.
TEST(StageRouteTest, RecordingsClearTheirStagesAfterTheStageBefore) {
  for (int stage : SAMPLE) {
    if (stage == 1) continue;
    GameRun run("", "en_GB", {PrefSetting{StoredKeys::STAGE, "", true, stage - 2}});
    ASSERT_TRUE(run.StartUp());
    run.ui().GetUIHomeScreen()->GoToGameplay();
    ASSERT_TRUE(run.RunUntil([&] { return Started(run); }, 5.0)) << "stage " << stage;
    ASSERT_TRUE(PlayThrough(run, Recording(stage - 1))) << "stage " << stage - 1;
    ASSERT_TRUE(run.RunUntil([&] { return Started(run); }, 5.0)) << "stage " << stage;
    EXPECT_EQ(run.game().GetStageSystem()->GetCurrentStage(), stage - 1);
    EXPECT_TRUE(PlayThrough(run, Recording(stage))) << "stage " << stage;
  }
}

}  // namespace
}  // namespace upward::test
