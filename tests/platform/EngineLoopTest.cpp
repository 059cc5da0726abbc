/*
 * Drives a test world frame by frame on a controlled clock and checks how many physics steps,
 * updates and seconds result. One helper component counts its hooks and one helper system logs the
 * engine's phases, so both the amounts and the order within a frame can be compared exactly.
 */
#include <gtest/gtest.h>

#include "support/TestScene.h"

namespace upward::test {
namespace {

struct StepCounter : Component {
  int fixed = 0;
  int updates = 0;
  void FixedUpdate() override { ++fixed; }
  void Update() override { ++updates; }
};

// Records the phases of each frame to check the engine's order.
struct PhaseProbe : EngineSystem {
  std::vector<std::string> log;
  void BeginFrame(Scene&) override { log.push_back("begin"); }
  void PhysicsStep(Scene&, float) override { log.push_back("step"); }
  void Poll(Scene&) override { log.push_back("poll"); }
  void Animate(Scene&, float) override { log.push_back("animate"); }
  void Draw(Scene&) override { log.push_back("draw"); }
};

TEST(EngineLoopTest, FixedStepsFollowGameTimeAndTheFrameOrderHolds) {
  TestWorld world;
  auto& probe = world.scene->AddSystem(std::make_unique<PhaseProbe>());
  auto& counter = world.scene->CreateObject("C").AddComponent<StepCounter>();
  world.Frames(31);  // one simulated second at 30 fps after the first frame
  // The first frame has no elapsed time, so 31 frames span 30 intervals of 1/30 s. Each holds four
  // steps of 1/120 s, which gives 120.
  EXPECT_EQ(world.scene->time().physicsStepCount, 120u);
  EXPECT_EQ(counter.fixed, 120);
  EXPECT_EQ(counter.updates, 31);
  EXPECT_NEAR(world.scene->time().gameTime, 1.0, 1e-9);
  // The first frame logs only four entries, as it takes no step: begin, poll, animate, draw. The
  // second therefore fills indexes 4 to 11, four steps among them.
  const std::vector<std::string> secondFrame(probe.log.begin() + 4, probe.log.begin() + 12);
  EXPECT_EQ(secondFrame, (std::vector<std::string>{"begin", "step", "step", "step", "step", "poll",
                                                   "animate", "draw"}));
}

TEST(EngineLoopTest, TimeScaleSlowsGameTimeAndStepsButNotRealTime) {
  TestWorld world;
  world.scene->time().timeScale = 0.5f;
  world.Frames(31);
  // One real second at half scale is 0.5 s of game time, or 60 steps of 1/120 s.
  EXPECT_EQ(world.scene->time().physicsStepCount, 60u);
  EXPECT_NEAR(world.scene->time().gameTime, 0.5, 1e-6);
  EXPECT_NEAR(world.scene->time().realTime, 1.0, 1e-9);
}

TEST(EngineLoopTest, CatchUpIsCappedAfterAStall) {
  TestWorld world;
  world.Frames(1);
  world.clock.Advance(5.0);  // a five-second stall
  world.Frames(1);
  // At most a third of a second is caught up: 40 steps, not 600.
  EXPECT_EQ(world.scene->time().physicsStepCount, 40u);
}

TEST(EngineLoopTest, SameInputsGiveTheSameRun) {
  auto run = [] {
    TestWorld world;
    auto& counter = world.scene->CreateObject("C").AddComponent<StepCounter>();
    world.scene->time().timeScale = 0.75f;
    world.Frames(300);
    return std::make_tuple(counter.fixed, world.scene->time().gameTime, world.clock.Now());
  };
  // The times are compared without a tolerance, so even a rounding difference between the runs
  // fails.
  EXPECT_EQ(run(), run());
}

}  // namespace
}  // namespace upward::test
