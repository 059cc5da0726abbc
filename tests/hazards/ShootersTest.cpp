// Turrets with their straight shots, gravity cannons with their gravity shots and the operations
// animations call by name, built from the game's own templates and run through the real engine
// on the simulated clock.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "effects/VibrateController.h"
#include "hazards/AnimationEvent.h"
#include "hazards/Bullet.h"
#include "hazards/DangerCollide.h"
#include "hazards/GravBullet.h"
#include "hazards/GravCannon.h"
#include "hazards/HazardWarmUp.h"
#include "hazards/HazardWorld.h"
#include "hazards/Turret.h"
#include "platform/ComponentRegistry.h"
#include "platform/anim/Animator.h"

namespace upward::test {
namespace {

constexpr double FRAME = 1.0 / 30.0;

float Distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

struct Gun {
  explicit Gun(HazardWorld& w, Vec2 at = {0.0f, 6.0f}, bool random = false) {
    root = w.Spawn("Prefabs/Property/Turret", at);
    turret = root->GetComponent<Turret>();
    turret->isIntervalRandom = random;
    anim = root->GetComponent<Animator>();
    laser = root->Find("Laser");
    muzzle = root->Find("Barrel/Muzzle");
    aim = root->Find("Aim");
  }
  GameObject* shot() const { return turret->GetBullet(); }
  bool out() const { return shot() != nullptr && shot()->activeSelf(); }
  GameObject* root;
  Turret* turret;
  Animator* anim;
  GameObject* laser;
  GameObject* muzzle;
  GameObject* aim;
};

// One frame of a turret as seen from outside.
struct TurretFrame {
  bool shotOut;
  bool sight;
  bool shooting;
};

TEST(TurretTest, FixedModeAimsOneSecondFiresAtTheAimPointAndWithdrawsOneSecondLater) {
  HazardWorld w;
  w.audioManager->sfx[AudioManager::GUNSHOT] = w.audio->LoadClip("Audio/SFX/gunshot_sfx");
  Gun gun(w);
  w.StartRun();
  w.Frames(1);
  // The one shot: made at the start, at the scene root, hidden.
  ASSERT_NE(gun.shot(), nullptr);
  EXPECT_EQ(gun.shot()->parentObject(), nullptr);
  EXPECT_FALSE(gun.out());
  EXPECT_TRUE(gun.laser->activeSelf());  // the first running frame shows the sight
  GameObject* const theShot = gun.shot();

  std::vector<TurretFrame> frames;
  std::vector<int> fires, withdrawals;
  bool wasOut = false;
  for (int frame = 2; frame <= 200; ++frame) {
    w.Frames(1);
    frames.push_back({gun.out(), gun.laser->activeSelf(), gun.anim->GetBool("IsShooting")});
    if (gun.out() && !wasOut) {
      fires.push_back(frame);
      // It leaves from the muzzle towards the aim point, and the gunshot sounds.
      EXPECT_EQ(gun.shot()->GetComponent<Bullet>()->GetTarget(), gun.aim->transform().position());
      EXPECT_LE(Distance(gun.shot()->transform().position(), gun.muzzle->transform().position()),
                5.0f * FRAME + 1e-4f);
      EXPECT_GE(w.sfx->playingOneShots(), 1);
    }
    if (!gun.out() && wasOut) withdrawals.push_back(frame);
    wasOut = gun.out();
    EXPECT_EQ(gun.shot(), theShot);  // reused, never another
  }
  ASSERT_GE(fires.size(), 3u);
  ASSERT_GE(withdrawals.size(), 3u);
  // 1.0 s of aiming from the start, then 1.0 s out and 1.0 s aiming, on the turret's own timer.
  EXPECT_NEAR(fires[0], 31, 1);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(withdrawals[i] - fires[i], 30, 1);
    if (i + 1 < fires.size()) {
      EXPECT_NEAR(fires[i + 1] - withdrawals[i], 30, 1);
    }
  }
  for (size_t i = 0; i + 1 < frames.size(); ++i) {
    const int frame = static_cast<int>(i) + 2;
    const bool fireFrame = std::find(fires.begin(), fires.end(), frame) != fires.end();
    // "IsShooting" holds for exactly the frame of the shot.
    EXPECT_EQ(frames[i].shooting, fireFrame) << "frame " << frame;
    // The sight shows the phase the frame began in: one frame late at each change.
    EXPECT_EQ(frames[i + 1].sight, !frames[i].shotOut) << "frame " << frame + 1;
  }
}

TEST(TurretTest, TheShotFliesAtFiveUnitsASecondAndWaitsAtItsTargetUntilWithdrawn) {
  HazardWorld w;
  Gun gun(w);
  w.StartRun();
  for (int i = 0; i < 60 && !gun.out(); ++i) w.Frames(1);
  ASSERT_TRUE(gun.out());
  const Vec2 target = gun.aim->transform().position();
  const float start = Distance(gun.shot()->transform().position(), target);
  w.Frames(6);
  EXPECT_NEAR(start - Distance(gun.shot()->transform().position(), target), 5.0f * 6 * FRAME,
              1e-3f);
  // 2.6 units from muzzle to aim point: there after 0.52 s, and never past it.
  w.Frames(14);
  EXPECT_EQ(gun.shot()->transform().position(), target);
  w.Frames(5);
  EXPECT_TRUE(gun.out());
  EXPECT_EQ(gun.shot()->transform().position(), target);
}

struct GateCase {
  const char* what;
  bool started;
  bool ended;
  bool pausedFlag;
  bool runs;
};

TEST(TurretTest, RunsOnlyDuringARunThatIsNotPaused) {
  const GateCase cases[] = {
      {"during a run", true, false, false, true},
      {"before the climb starts", false, false, false, false},
      {"after a death", true, true, false, false},
      {"ended and not started", false, true, false, false},
      {"paused during a run", true, false, true, false},
  };
  for (const GateCase& c : cases) {
    SCOPED_TRACE(c.what);
    HazardWorld w;
    Gun gun(w);
    // A run for half a second first, so there is a state to keep.
    w.StartRun();
    w.Frames(15);
    const float timer = gun.turret->GetTimer();
    ASSERT_GT(timer, 0.4f);
    w.gm->isGameStarted = c.started;
    w.gm->isGameEnded = c.ended;
    w.ui->isGamePaused = c.pausedFlag;  // the flag alone: game time still runs
    w.RunFor(2.5);
    if (c.runs) {
      EXPECT_NE(gun.turret->GetTimer(), timer);
      continue;
    }
    EXPECT_EQ(gun.turret->GetTimer(), timer);
    EXPECT_FALSE(gun.out());
    EXPECT_FALSE(gun.turret->IsAlreadyShoot());
    EXPECT_TRUE(gun.laser->activeSelf());
  }
}

struct Cycle {
  int fire;
  int withdraw;
  float drawn;
};

std::vector<Cycle> RandomCycles(std::uint32_t seed, int count) {
  HazardWorld w(seed);
  Gun gun(w, {0.0f, 6.0f}, true);
  w.StartRun();
  std::vector<Cycle> cycles;
  bool wasOut = false;
  for (int frame = 1; frame < 3000 && static_cast<int>(cycles.size()) < count; ++frame) {
    w.Frames(1);
    if (gun.out() && !wasOut) cycles.push_back({frame, -1, gun.turret->GetTemp()});
    if (!gun.out() && wasOut) cycles.back().withdraw = frame;
    wasOut = gun.out();
  }
  if (!cycles.empty() && cycles.back().withdraw < 0) cycles.pop_back();
  return cycles;
}

TEST(TurretTest, RandomModeAimsThreeQuartersOfASecondAndKeepsEachShotOutForADrawnTime) {
  const std::vector<Cycle> cycles = RandomCycles(1, 12);
  ASSERT_GE(cycles.size(), 10u);  // the cycle keeps running
  EXPECT_NEAR(cycles[0].fire, 0.75 * 30 + 1, 1);
  float lowest = 2.0f, highest = 0.0f;
  for (size_t i = 0; i < cycles.size(); ++i) {
    const Cycle& c = cycles[i];
    EXPECT_GE(c.drawn, Turret::RANDOM_FLIGHT_MIN);
    EXPECT_LE(c.drawn, Turret::RANDOM_FLIGHT_MAX);
    lowest = std::min(lowest, c.drawn);
    highest = std::max(highest, c.drawn);
    EXPECT_NEAR((c.withdraw - c.fire) * FRAME, c.drawn, 1.5 * FRAME);
    if (i > 0) {
      EXPECT_NEAR(c.fire - cycles[i - 1].withdraw, 0.75 * 30, 1);
    }
  }
  EXPECT_GT(highest - lowest, 0.3f);  // the intervals really vary
  // From the game's one seeded engine: the same seed gives the same climb, another seed another.
  const std::vector<Cycle> again = RandomCycles(1, 12);
  const std::vector<Cycle> other = RandomCycles(2, 12);
  ASSERT_EQ(again.size(), cycles.size());
  bool differs = false;
  for (size_t i = 0; i < cycles.size(); ++i) {
    EXPECT_EQ(again[i].fire, cycles[i].fire);
    EXPECT_EQ(again[i].drawn, cycles[i].drawn);
    if (i < other.size() && other[i].drawn != cycles[i].drawn) differs = true;
  }
  EXPECT_TRUE(differs);
}

// Hidden with its shot out, in either mode, a turret is shown again at the start of its aim: the
// sight from the first running frame and the next shot after a whole aiming phase.
TEST(TurretTest, HidingTheStageWithTheShotOutWithdrawsItAndStartsTheAimAgain) {
  for (const bool random : {false, true}) {
    SCOPED_TRACE(random ? "random" : "fixed");
    HazardWorld w;
    Gun gun(w, {0.0f, 6.0f}, random);
    w.StartRun();
    for (int i = 0; i < 60 && !gun.out(); ++i) w.Frames(1);
    ASSERT_TRUE(gun.out());
    w.Frames(4);
    ASSERT_TRUE(gun.out());
    EXPECT_FALSE(gun.laser->activeSelf());
    w.stage->SetActive(false);
    EXPECT_FALSE(gun.out());
    EXPECT_FALSE(gun.turret->IsAlreadyShoot());
    EXPECT_EQ(gun.turret->GetTimer(), 0.0f);
    w.RunFor(2.0);
    EXPECT_FALSE(gun.out());

    w.stage->SetActive(true);
    const float aim = random ? Turret::RANDOM_AIM : Turret::FIXED_INTERVAL;
    int fireFrame = -1;
    for (int frame = 1; frame <= 60 && fireFrame < 0; ++frame) {
      w.Frames(1);
      if (gun.out()) {
        fireFrame = frame;
      } else {
        EXPECT_TRUE(gun.laser->activeSelf()) << "frame " << frame;
      }
    }
    EXPECT_NEAR(fireFrame, aim * 30 + 1, 1);
    w.RunFor(3.0);
    EXPECT_EQ(gun.turret->GetBullet(), gun.shot());
  }
}

// A person who sees the sight can react: in the random mode every shot comes after the sight has
// been on the screen for at least half a second without a break, whatever happened before it (the
// stage shown for a first entry, a death that stops the turret and the retry that hides the stage
// with the shot out or while aiming, a return home and Play again, a pause). The stage is shown
// again only by the diamond's touch, with the pickup pause before the run goes on.
TEST(TurretTest, RandomModeShowsTheSightHalfASecondBeforeEveryShot) {
  int shots = 0, interruptions = 0;
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    HazardWorld w(seed);
    Gun gun(w, {0.0f, 6.0f}, true);
    std::mt19937 events(seed);
    // A first entry: the stage shown, the pickup pause, then the run.
    double seen = 0.0;
    auto frame = [&]() {
      const bool wasOut = gun.out();
      w.Frames(1);
      if (gun.out() && !wasOut) {
        ++shots;
        EXPECT_GE(seen, 0.5 - 1e-6) << "shot " << shots;
      }
      const bool sight = w.stage->activeInHierarchy() && gun.laser->activeInHierarchy();
      seen = sight ? seen + FRAME : 0.0;
    };
    for (int i = 0; i < 23; ++i) frame();
    w.StartRun();
    for (int step = 0; step < 700; ++step) {
      const int pick = static_cast<int>(events() % 40);
      if (pick == 0) {
        // Death: the turret stands still behind the result screen; then the retry hides the
        // stage, shows it for the pickup, and the run starts again.
        ++interruptions;
        w.gm->isGameEnded = true;
        for (int i = static_cast<int>(events() % 40); i > 0; --i) frame();
        w.stage->SetActive(false);
        frame();
        w.stage->SetActive(true);
        w.gm->isGameEnded = false;
        w.gm->isGameStarted = false;
        for (int i = 0; i < 23; ++i) frame();
        w.StartRun();
      } else if (pick == 1) {
        // Home and Play again: the stage hidden a while, then shown for the pickup.
        ++interruptions;
        w.stage->SetActive(false);
        w.gm->isGameStarted = false;
        for (int i = static_cast<int>(events() % 20); i >= 0; --i) frame();
        w.stage->SetActive(true);
        for (int i = 0; i < 23; ++i) frame();
        w.StartRun();
      } else if (pick == 2) {
        ++interruptions;
        w.SetPaused(true);
        for (int i = static_cast<int>(events() % 20); i >= 0; --i) frame();
        w.SetPaused(false);
      }
      for (int i = static_cast<int>(events() % 6); i >= 0; --i) frame();
    }
  }
  // Enough of both for the rule to have been tried.
  EXPECT_GE(shots, 150);
  EXPECT_GE(interruptions, 60);
}

// Hidden while aiming, it keeps its phase: shown again, it fires where it would have.
TEST(TurretTest, HidingTheStageWhileAimingKeepsThePhase) {
  HazardWorld w;
  Gun gun(w);
  w.StartRun();
  w.Frames(12);
  ASSERT_FALSE(gun.out());
  const float timer = gun.turret->GetTimer();
  ASSERT_GT(timer, 0.0f);
  w.stage->SetActive(false);
  w.RunFor(2.0);
  EXPECT_EQ(gun.turret->GetTimer(), timer);
  w.stage->SetActive(true);
  int fireFrame = -1;
  for (int frame = 1; frame <= 40 && fireFrame < 0; ++frame) {
    w.Frames(1);
    if (gun.out()) fireFrame = frame;
  }
  EXPECT_NEAR(fireFrame, (Turret::FIXED_INTERVAL - timer) * 30, 2);
}

TEST(TurretTest, AWarmedUpStageRunsItsTurretsWithoutARun) {
  HazardWorld w;
  Gun gun(w);
  w.Frames(1);
  SetStageWarmUp(*w.stage, true);
  w.RunFor(1.1);
  EXPECT_TRUE(gun.out());
  SetStageWarmUp(*w.stage, false);
  const float timer = gun.turret->GetTimer();
  w.RunFor(1.0);
  EXPECT_EQ(gun.turret->GetTimer(), timer);
  EXPECT_TRUE(gun.out());
}

TEST(BulletTest, PauseHoldsAShotInFlight) {
  HazardWorld w;
  GameObject* shot = w.Spawn("Prefabs/Property/Bullet", {0.0f, 5.0f}, nullptr);
  shot->GetComponent<Bullet>()->SetTarget({3.0f, 9.0f});
  w.Frames(3);
  const Vec2 at = shot->transform().position();
  w.SetPaused(true);
  w.RunFor(1.0);
  EXPECT_EQ(shot->transform().position(), at);
  w.SetPaused(false);
  w.RunFor(2.0);
  EXPECT_EQ(shot->transform().position(), Vec2(3.0f, 9.0f));
}

struct Cannon {
  // With animate false its firing animation is switched off, so only the test fires it.
  Cannon(HazardWorld& w, Vec2 at, bool animate = false) {
    root = w.Spawn("Prefabs/Property/GravCannon", at);
    cannon = root->GetComponent<GravCannon>();
    muzzle = root->Find("Tube/Muzzle");
    if (!animate) root->GetComponent<Animator>()->SetEnabled(false);
  }
  GameObject* shot() const { return cannon->GetGravBullet(); }
  bool out() const { return shot() != nullptr && shot()->activeSelf(); }
  GameObject* root;
  GravCannon* cannon;
  GameObject* muzzle;
};

struct SideCase {
  float x;
  Vec2 velocity;
};

TEST(GravCannonTest, TheShotsVelocityComesFromTheSideOfXZeroItStartsOn) {
  for (const SideCase c : {SideCase{-1.5f, {2.5f, 7.0f}}, SideCase{-0.001f, {2.5f, 7.0f}},
                           SideCase{0.0f, {-2.5f, 7.0f}}, SideCase{1.5f, {-2.5f, 7.0f}}}) {
    SCOPED_TRACE(testing::Message() << "x " << c.x);
    HazardWorld w;
    Cannon cannon(w, {c.x, 5.0f});
    w.Frames(1);
    ASSERT_NE(cannon.shot(), nullptr);
    EXPECT_EQ(cannon.shot()->parentObject(), nullptr);
    EXPECT_FALSE(cannon.out());
    // Called by name, as its firing animation does.
    EXPECT_EQ(w.world.registry.Call(*cannon.cannon, "Shoot"), "");
    ASSERT_TRUE(cannon.out());
    EXPECT_EQ(cannon.shot()->transform().position(), cannon.muzzle->transform().position());
    auto* rb = cannon.shot()->GetComponent<Rigidbody2D>();
    EXPECT_EQ(rb->velocity(), c.velocity);
    // From then on physics flies it: sideways at constant speed, up against gravity.
    const Vec2 from = cannon.shot()->transform().position();
    w.RunFor(0.5);
    const Vec2 to = cannon.shot()->transform().position();
    EXPECT_NEAR(to.x - from.x, c.velocity.x * 0.5f, 0.02f);
    EXPECT_NEAR(to.y - from.y, 7.0f * 0.5f - 0.5f * 9.81f * 0.25f, 0.06f);
  }
}

TEST(GravCannonTest, TheShotsLifetimeIsRealTimeAndRunsOnThroughAPause) {
  HazardWorld w;
  Cannon cannon(w, {1.0f, 5.0f});
  w.Frames(1);
  cannon.cannon->Shoot();
  const double launched = w.realTime();
  w.RunFor(1.0);
  w.SetPaused(true);
  const Vec2 at = cannon.shot()->transform().position();
  while (w.realTime() - launched < 3.4) w.Frames(1);
  // Paused: it hangs still, and its lifetime counts on.
  EXPECT_TRUE(cannon.out());
  EXPECT_EQ(cannon.shot()->transform().position(), at);
  while (w.realTime() - launched < 3.5 + 2 * FRAME) w.Frames(1);
  EXPECT_FALSE(cannon.out());
}

TEST(GravCannonTest, ALaunchWhileInFlightStartsTheShotAndItsLifetimeAnew) {
  HazardWorld w;
  Cannon cannon(w, {-1.0f, 5.0f});
  w.Frames(1);
  cannon.cannon->Shoot();
  w.RunFor(2.0);
  cannon.cannon->Shoot();
  EXPECT_EQ(cannon.shot()->transform().position(), cannon.muzzle->transform().position());
  EXPECT_EQ(cannon.shot()->GetComponent<Rigidbody2D>()->velocity(), Vec2(2.5f, 7.0f));
  w.RunFor(3.4);
  EXPECT_TRUE(cannon.out());
  w.RunFor(0.2);
  EXPECT_FALSE(cannon.out());
}

TEST(GravCannonTest, ItsAnimationFiresItWithOrWithoutARunAndHidingItsStageWithdrawsTheShot) {
  HazardWorld w;
  Cannon cannon(w, {1.0f, 5.0f}, true);
  // The template's firing animation: a shot 2.0 s into every 2.4 s loop. A launch ends its frame
  // with its launch velocity untouched (the animation runs after the frame's physics).
  std::vector<double> launches;
  while (w.gameTime() < 5.0) {
    w.Frames(1);
    if (cannon.out() && cannon.shot()->GetComponent<Rigidbody2D>()->velocity() == Vec2(-2.5f, 7.0f))
      launches.push_back(w.gameTime());
  }
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_NEAR(launches[0], 2.0, 2 * FRAME);
  EXPECT_NEAR(launches[1] - launches[0], 2.4, 2 * FRAME);
  ASSERT_TRUE(cannon.out());
  w.stage->SetActive(false);
  EXPECT_FALSE(cannon.out());
  w.RunFor(4.0);
  EXPECT_FALSE(cannon.out());
}

TEST(GravCannonTest, ADeathByAShotWhoseLifetimeEndsDuringTheDeathWaitStillEndsTheRun) {
  HazardWorld w;
  Cannon cannon(w, {1.0f, 5.0f});
  w.Frames(1);
  w.StartRun();
  w.gm->isFirstStarted = false;
  cannon.shot()->GetComponent<GravBullet>()->lifeTime = 0.3f;
  // The character right at the muzzle.
  w.Character(cannon.muzzle->transform().position() + Vec2(-0.05f, 0.1f));
  cannon.cannon->Shoot();
  w.Frames(1);
  ASSERT_TRUE(w.gm->isGameEnded);
  const double died = w.gameTime();
  while (w.gameTime() - died < 0.8 - 2 * FRAME) w.Frames(1);
  EXPECT_FALSE(cannon.out());
  EXPECT_FALSE(w.gm->isFirstStarted);  // FinishGame(true) has not come yet
  while (w.gameTime() - died < 0.8 + 2 * FRAME) w.Frames(1);
  EXPECT_TRUE(w.gm->isFirstStarted);  // it came, on time
}

struct ByNameCase {
  const char* operation;
  OperationArg arg;
};

TEST(ByNameTest, AnimationSoundsAndVibrationAreCallableByName) {
  HazardWorld w;
  w.audioManager->sfx[AudioManager::LASER] = w.audio->LoadClip("Audio/SFX/laser_sfx");
  GameObject& o = w.scene().CreateObject("Hooks");
  auto& hooks = o.AddComponent<AnimationEvent>();
  w.Frames(1);
  // Only the laser has a clip here, so a sound that plays is the laser's.
  EXPECT_EQ(w.world.registry.Call(hooks, "PlayElectricSound"), "");
  EXPECT_EQ(w.sfx->playingOneShots(), 0);
  EXPECT_EQ(w.world.registry.Call(hooks, "PlayLaserSound"), "");
  EXPECT_EQ(w.sfx->playingOneShots(), 1);
  w.audioManager->sfx[AudioManager::ELECTRIC] = w.audio->LoadClip("Audio/SFX/electric_sfx");
  EXPECT_EQ(w.world.registry.Call(hooks, "PlayElectricSound"), "");
  EXPECT_EQ(w.sfx->playingOneShots(), 2);

  auto& vibrate = o.AddComponent<VibrateController>();
  for (const int ms : {40, 0, -5}) {
    EXPECT_EQ(w.world.registry.Call(vibrate, "DoVibrate", OperationArg{ms}), "");
    EXPECT_EQ(w.vibration->lastRequest(), ms);
  }
  EXPECT_EQ(w.vibration->requestCount(), 3);
  EXPECT_NE(w.world.registry.Call(vibrate, "DoVibrate", OperationArg{std::string("long")}), "");
  EXPECT_EQ(w.vibration->requestCount(), 3);
}

}  // namespace
}  // namespace upward::test
