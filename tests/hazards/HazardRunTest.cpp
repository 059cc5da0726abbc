// Hazards in the whole game, headless: the real start-up, screens, store and character, on stages
// of hazards made for these cases.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "e2e/GameRun.h"
#include "hazards/GravCannon.h"
#include "hazards/MovingCollide.h"
#include "hazards/TurnCollide.h"
#include "hazards/Turret.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/store/PreferenceStore.h"
#include "screens/uiHomeScreen.h"
#include "screens/uiIngame.h"
#include "screens/uiResultScreen.h"
#include "world/PlayerController.h"
#include "world/SkinController.h"
#include "world/StageController.h"

namespace upward::test {
namespace {

int CountLines(const std::filesystem::path& file) {
  std::ifstream in(file);
  int n = 0;
  for (std::string line; std::getline(in, line);) n += line.empty() ? 0 : 1;
  return n;
}

struct HazardRunTest : ::testing::Test {
  HazardRunTest() : data(std::string(UPWARD_TEST_SOURCE_DIR) + "/hazards/fixtures/Stages") {}

  bool Started(GameRun& run) { return run.game().isGameStarted && !run.game().isGameEnded; }
  // Taps below the HUD every 0.2 s until done holds or the time runs out.
  bool TapUntil(GameRun& run, const std::function<bool()>& done, double maxSeconds = 6.0) {
    const double end = run.app().clock().Now() + maxSeconds;
    while (run.app().clock().Now() < end) {
      run.Tap(0.5f, 0.4f);
      for (int frame = 0; frame < 6; ++frame) {
        if (done()) return true;
        run.Frames(1);
      }
    }
    return done();
  }
  // Starts play from the home screen and waits for the climb to begin.
  void Play(GameRun& run) {
    ASSERT_TRUE(run.StartUp());
    run.ui().GetUIHomeScreen()->GoToGameplay();
    ASSERT_TRUE(run.RunUntil([&] { return Started(run); }, 5.0));
  }
  GameObject& Character(GameRun& run) { return run.game().skinControl->Current()->gameObject(); }
  // Puts the character somewhere at once, as if it had flown there.
  void Teleport(GameRun& run, Vec2 to) {
    GameObject& c = Character(run);
    c.transform().SetPosition(to);
    if (auto* rb = c.GetComponent<Rigidbody2D>()) rb->SetVelocity({});
  }
  GameObject* Stage(GameRun& run, int index) {
    return run.game().GetStageSystem()->stage[static_cast<size_t>(index)].Get();
  }

  FixtureData data;
};

TEST_F(HazardRunTest, ShotsAndBlocksTouchingADyingCharacterChangeNothing) {
  GameRun run("", "en_GB", {}, data.str());
  Play(run);
  ASSERT_TRUE(TapUntil(run, [&] { return run.game().GetScore() == 1; }));
  ASSERT_TRUE(run.RunUntil([&] { return Started(run); }, 5.0));
  GameObject* stage = Stage(run, 1);
  ASSERT_TRUE(stage != nullptr && stage->activeSelf());

  // The switched deadly area kills the climbing character.
  ASSERT_TRUE(TapUntil(run, [&] { return run.game().isGameEnded; }));
  const double died = run.scene().time().gameTime;
  // During the death wait: into a gravity shot (a deadly area), then into a deadly block (the
  // character's own route).
  auto* cannon = stage->Find("Cannon")->GetComponent<GravCannon>();
  cannon->Shoot();
  ASSERT_TRUE(cannon->GetGravBullet()->activeSelf());
  Teleport(run, cannon->GetGravBullet()->transform().position());
  run.Frames(3);
  GameObject* block = stage->Find("Lane/Block");
  Teleport(run, block->transform().position() + Vec2(0.0f, -0.2f));
  run.Frames(3);
  EXPECT_FALSE(block->GetComponent<MovingCollide>()->IsMoving());

  ASSERT_TRUE(run.RunUntil([&] { return run.ui().ScreenOnShow() == UIManager::END_SCREEN; }, 2.0));
  EXPECT_NEAR(run.scene().time().gameTime - died, 0.8, 0.05);
  run.RunFor(2.0);
  // One end of the run: the coins of one point converted once, one death reported.
  EXPECT_EQ(run.ui().ScreenOnShow(), UIManager::END_SCREEN);
  EXPECT_EQ(run.app().store()->GetInt("Coin", 0), 10);
  EXPECT_EQ(CountLines(std::filesystem::path(run.prefDir()) / "analytics.jsonl"), 1);
}

TEST_F(HazardRunTest, AFinishLineCrossedWhileDyingNeitherScoresNorHidesTheStage) {
  GameRun run("", "en_GB", {{"Stage", "2", true, 2}}, data.str());
  Play(run);
  GameObject* stage = Stage(run, 2);
  ASSERT_TRUE(stage != nullptr && stage->activeSelf());
  ASSERT_TRUE(TapUntil(run, [&] { return run.game().isGameEnded; }));
  Teleport(run, stage->Find("Finish")->transform().position());
  run.Frames(3);
  EXPECT_EQ(run.game().GetScore(), 0);
  EXPECT_TRUE(stage->activeSelf());
  ASSERT_TRUE(run.RunUntil([&] { return run.ui().ScreenOnShow() == UIManager::END_SCREEN; }, 2.0));
  EXPECT_EQ(run.game().GetScore(), 0);
  EXPECT_EQ(run.app().store()->GetInt("BestScore", 0), 0);
}

TEST_F(HazardRunTest, ATurretShotKillsAndIsWithdrawnWithItsStageOnRetry) {
  GameRun run("", "en_GB", {{"Stage", "3", true, 3}}, data.str());
  Play(run);
  GameObject* stage = Stage(run, 3);
  ASSERT_TRUE(stage != nullptr && stage->activeSelf());
  // Aim the turret (turned to face left) at the character where it stands.
  GameObject* gun = stage->Find("Gun");
  const Vec2 at = Character(run).transform().position();
  gun->transform().SetPosition({at.x + 1.5f, at.y + 0.02f});
  auto* turret = gun->GetComponent<Turret>();
  ASSERT_TRUE(run.RunUntil([&] { return run.game().isGameEnded; }, 3.0));
  EXPECT_TRUE(turret->GetBullet()->activeSelf());  // the shot that killed is still out
  ASSERT_TRUE(run.RunUntil([&] { return run.ui().ScreenOnShow() == UIManager::END_SCREEN; }, 2.0));
  EXPECT_TRUE(turret->GetBullet()->activeSelf());

  run.ui().GetUIResultScreen()->Retry();
  ASSERT_TRUE(
      run.RunUntil([&] { return run.ui().ScreenOnShow() == UIManager::INGAME_SCREEN; }, 3.0));
  // The reset hid the stage, and the shot with it, before the next climb.
  EXPECT_FALSE(turret->GetBullet()->activeSelf());
  EXPECT_FALSE(turret->IsAlreadyShoot());  // and the turret aims again
  ASSERT_TRUE(run.RunUntil([&] { return Started(run); }, 5.0));
  // Its cycle starts again in the new climb.
  EXPECT_TRUE(run.RunUntil([&] { return turret->GetBullet()->activeSelf(); }, 1.5));
}

// Stage 35 of the game: a death by the turret's shot while it is out, then a retry. The new climb
// meets the turret aiming with its sight shown, and its first shot comes after a whole aim.
TEST_F(HazardRunTest, ARetryAfterADeathWithTheShotOutStartsTheTurretAimingWithItsSight) {
  GameRun run("", "en_GB", {{"Stage", "34", true, 34}});
  Play(run);
  GameObject* stage = Stage(run, 34);
  ASSERT_TRUE(stage != nullptr && stage->activeSelf());
  GameObject* gun = stage->Find("Turret1");
  ASSERT_NE(gun, nullptr);
  auto* turret = gun->GetComponent<Turret>();
  GameObject* sight = gun->Find("Laser");
  ASSERT_TRUE(turret != nullptr && sight != nullptr);
  ASSERT_TRUE(run.RunUntil([&] { return turret->GetBullet()->activeSelf(); }, 1.5));
  // Half-way through the shot's flight, the character is put in its way.
  run.RunFor(0.5);
  ASSERT_TRUE(turret->GetBullet()->activeSelf());
  Teleport(run, turret->GetBullet()->transform().position());
  ASSERT_TRUE(run.RunUntil([&] { return run.game().isGameEnded; }, 0.5));
  EXPECT_TRUE(turret->GetBullet()->activeSelf());
  ASSERT_TRUE(run.RunUntil([&] { return run.ui().ScreenOnShow() == UIManager::END_SCREEN; }, 2.0));

  run.ui().GetUIResultScreen()->Retry();
  ASSERT_TRUE(run.RunUntil([&] { return Started(run); }, 5.0));
  EXPECT_EQ(Stage(run, 34), stage);
  ASSERT_TRUE(stage->activeSelf());
  const double started = run.scene().time().gameTime;
  double fired = -1.0;
  for (int frame = 0; frame < 60 && fired < 0.0; ++frame) {
    run.Frames(1);
    if (turret->GetBullet()->activeSelf()) {
      fired = run.scene().time().gameTime - started;
    } else {
      EXPECT_TRUE(sight->activeSelf()) << "frame " << frame;
    }
  }
  EXPECT_NEAR(fired, Turret::FIXED_INTERVAL, 2.0 / 30.0);
}

TEST_F(HazardRunTest, ThePauseScreenStopsEveryHazardWhileAGravityShotsLifetimeRunsOn) {
  GameRun run("", "en_GB", {{"Stage", "4", true, 4}}, data.str());
  Play(run);
  GameObject* stage = Stage(run, 4);
  ASSERT_TRUE(stage != nullptr && stage->activeSelf());
  run.RunFor(1.5);
  auto* cannon = stage->Find("Cannon")->GetComponent<GravCannon>();
  cannon->Shoot();
  run.RunFor(0.3);
  ASSERT_FALSE(run.game().isGameEnded);

  GameObject* block = stage->Find("Lane/Block");
  auto* mover = block->GetComponent<MovingCollide>();
  auto* turn = stage->Find("Switch")->GetComponent<TurnCollide>();
  GameObject* pendulum = stage->Find("Pendulum");
  auto* turret = stage->Find("Gun")->GetComponent<Turret>();
  GameObject* shot = cannon->GetGravBullet();
  struct Snapshot {
    float blockX, moverTimer, turnTimer, angle, omega, turretTimer;
    bool turnOn, bulletOut;
    Vec2 bulletAt, shotAt;
  };
  auto take = [&] {
    return Snapshot{block->transform().position().x,
                    mover->GetTimer(),
                    turn->GetTimer(),
                    pendulum->transform().rotation(),
                    pendulum->GetComponent<Rigidbody2D>()->angularVelocity(),
                    turret->GetTimer(),
                    turn->box->enabled(),
                    turret->GetBullet()->activeSelf(),
                    turret->GetBullet()->transform().position(),
                    shot->transform().position()};
  };
  auto same = [](const Snapshot& a, const Snapshot& b) {
    EXPECT_EQ(a.blockX, b.blockX);
    EXPECT_EQ(a.moverTimer, b.moverTimer);
    EXPECT_EQ(a.turnTimer, b.turnTimer);
    EXPECT_EQ(a.turnOn, b.turnOn);
    EXPECT_EQ(a.angle, b.angle);
    EXPECT_EQ(a.omega, b.omega);
    EXPECT_EQ(a.turretTimer, b.turretTimer);
    EXPECT_EQ(a.bulletOut, b.bulletOut);
    EXPECT_EQ(a.bulletAt, b.bulletAt);
  };

  run.ui().GetUIInGame()->GoToPause();
  ASSERT_EQ(run.ui().ScreenOnShow(), UIManager::PAUSE_SCREEN);
  run.Frames(1);
  const Snapshot paused = take();
  ASSERT_TRUE(shot->activeSelf());
  run.RunFor(2.0);
  same(paused, take());
  EXPECT_TRUE(shot->activeSelf());
  EXPECT_EQ(take().shotAt, paused.shotAt);  // it hangs still
  run.RunFor(1.5);
  same(paused, take());
  EXPECT_FALSE(shot->activeSelf());  // 3.5 s of real time after its launch

  run.Back();
  run.Frames(2);
  ASSERT_EQ(run.ui().ScreenOnShow(), UIManager::INGAME_SCREEN);
  run.RunFor(1.0);
  const Snapshot resumed = take();
  EXPECT_NE(resumed.turretTimer, paused.turretTimer);
  EXPECT_NE(resumed.turnTimer, paused.turnTimer);
  EXPECT_NE(resumed.angle, paused.angle);
  EXPECT_FALSE(run.game().isGameEnded);
}

}  // namespace
}  // namespace upward::test
