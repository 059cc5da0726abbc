/*
 * Fires particle bursts of known size in a small test world and checks how many particles live,
 * where they are and how they look. A Burst leaves its object inactive, so a test can still change
 * fields or the position before SetActive(true) starts the burst. After that, time passes either
 * through world.RunFor, which runs on game time, or through a direct Simulate call.
 */
#include <gtest/gtest.h>

#include "platform/GameObject.h"
#include "platform/particles/ParticleSystem.h"
#include "support/TestScene.h"

namespace upward::test {
namespace {

struct Burst {
  TestWorld world;
  GameObject* object;
  ParticleSystem* ps;

  explicit Burst(int burst = 30, int cap = 100) {
    object = &world.scene->CreateObject("Burst");
    // Switched off before the component is added, so no burst can start from fields that are not
    // set yet.
    object->SetActive(false);
    ps = &object->AddComponent<ParticleSystem>();
    ps->burstCount = burst;
    ps->maxParticles = cap;
    ps->lifetimeMin = 0.2f;
    ps->lifetimeMax = 1.0f;
    ps->gravity = {0, -10};
  }
};

TEST(ParticleSystem, ActivationPlaysABurstCappedAtMaxParticles) {
  const struct { int burst, cap, expected; } cases[] = {{30, 100, 30}, {30, 12, 12}, {0, 100, 0}};
  for (const auto& c : cases) {
    Burst b(c.burst, c.cap);
    EXPECT_EQ(b.ps->particleCount(), 0);
    b.object->SetActive(true);
    EXPECT_EQ(b.ps->particleCount(), c.expected);
    EXPECT_EQ(b.ps->isPlaying(), c.expected > 0);
  }
}

TEST(ParticleSystem, ParticlesLiveWithinTheLifetimeRangeOnGameTime) {
  Burst b;
  b.object->SetActive(true);
  // The waits add up to 0.15, 0.65 and 1.05 s: before the shortest life, inside the range, and
  // past the longest life of 1.0 s.
  b.world.RunFor(0.15);
  EXPECT_EQ(b.ps->particleCount(), 30);  // none shorter than 0.2 s
  b.world.RunFor(0.5);
  EXPECT_GT(b.ps->particleCount(), 0);
  EXPECT_LT(b.ps->particleCount(), 30);
  b.world.RunFor(0.4);
  EXPECT_EQ(b.ps->particleCount(), 0);
  EXPECT_FALSE(b.ps->isPlaying());
}

TEST(ParticleSystem, StandsStillWhileGameTimeIsStopped) {
  Burst b;
  b.object->SetActive(true);
  b.world.RunFor(0.1);
  const Vec2 before = b.ps->particles().front().position;
  b.world.scene->time().timeScale = 0.0f;
  b.world.RunFor(3.0);
  EXPECT_EQ(b.ps->particleCount(), 30);
  EXPECT_EQ(b.ps->particles().front().position, before);
}

TEST(ParticleSystem, ActivatingAnActiveObjectDoesNotRestartButReactivatingDoes) {
  Burst b;
  b.object->transform().SetPosition({2, 3});
  b.object->SetActive(true);
  b.world.RunFor(0.6);
  const int partway = b.ps->particleCount();
  // Some particles must have died by now, or the equal count below could not tell a restart from
  // no restart.
  ASSERT_LT(partway, 30);
  b.object->SetActive(true);
  EXPECT_EQ(b.ps->particleCount(), partway);
  b.object->SetActive(false);
  EXPECT_EQ(b.ps->particleCount(), 0);
  b.object->transform().SetPosition({-1, 0});
  b.object->SetActive(true);
  EXPECT_EQ(b.ps->particleCount(), 30);
  EXPECT_EQ(b.ps->particles().front().position, (Vec2{-1, 0}));
}

TEST(ParticleSystem, GravityPullsAndColourAndSizeRunFromStartToEnd) {
  Burst b(1);
  // Equal minimum and maximum take out the randomness: the one particle starts at rest and lives 1
  // s, so 0.5 s is half its life and size and colour sit at their midpoints.
  b.ps->speedMin = b.ps->speedMax = 0.0f;
  b.ps->lifetimeMin = b.ps->lifetimeMax = 1.0f;
  b.ps->startColor = {1, 0, 0, 1};
  b.ps->endColor = {0, 0, 1, 0};
  b.ps->startSize = 1.0f;
  b.ps->endSize = 0.0f;
  b.object->SetActive(true);
  b.ps->Simulate(0.5f);
  const Particle& p = b.ps->particles().front();
  // One 0.5 s step that updates the velocity first moves 0.5 * -5 = -2.5; the exact fall is -1.25,
  // and the bound admits both.
  EXPECT_LT(p.position.y, -1.0f);  // about -2.5 after half a second at -10
  EXPECT_NEAR(b.ps->SizeOf(p), 0.5f, 1e-5f);
  const Color c = b.ps->ColorOf(p);
  EXPECT_NEAR(c.r, 0.5f, 1e-5f);
  EXPECT_NEAR(c.b, 0.5f, 1e-5f);
  EXPECT_NEAR(c.a, 0.5f, 1e-5f);
}

TEST(ParticleSystem, TheSameSeedGivesTheSameBurst) {
  Burst a, b;
  a.object->SetActive(true);
  b.object->SetActive(true);
  a.world.RunFor(0.3);
  b.world.RunFor(0.3);
  // The loop indexes both lists by a's count, so unequal counts must stop the test here.
  ASSERT_EQ(a.ps->particleCount(), b.ps->particleCount());
  for (int i = 0; i < a.ps->particleCount(); ++i)
    EXPECT_EQ(a.ps->particles()[static_cast<size_t>(i)].position,
              b.ps->particles()[static_cast<size_t>(i)].position);
}

}  // namespace
}  // namespace upward::test
