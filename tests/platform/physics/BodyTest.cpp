/*
 * Checks body motion against formulas and, where nothing may drift, against exact bit patterns.
 * Tests on the PhysicsTest fixture build objects through its helpers, run the world and then read
 * the result; those that need a history attach a StepProbe, whose entry index times the fixed step
 * gives the time. The repeatability test builds its own worlds instead, and the last test runs
 * physics components in a scene that has no PhysicsWorld.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "PhysicsFixture.h"
#include "platform/Log.h"

namespace upward::test {
namespace {

constexpr float G = 9.81f;
constexpr double PI = 3.14159265358979323846;

// Comparing raw bits catches a drift in the last place, and also tells -0.0 from 0.0, which ==
// treats as equal.
std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

TEST_F(PhysicsTest, FrozenXAndRotationHoldExactlyUnderPushes) {
  GameObject& ground = Object("Ground", {0.0f, -0.5f});
  Box(ground, {20.0f, 1.0f});
  GameObject& held = Object("Held", {0.3f, 3.0f});
  Rigidbody2D& heldRb = Body(held);
  heldRb.freezePositionX = true;
  heldRb.freezeRotation = true;
  Box(held, {1.0f, 1.0f});
  auto& heldSteps = held.AddComponent<StepProbe>();

  // Two pushers strike it off-centre from the left and the right, which would spin and shove it.
  for (int side : {-1, 1}) {
    // The faces start 3 - 0.5 - 0.3 = 2.2 apart, which speed 6 closes in about 0.37 s. By then the
    // held box has fallen about 0.66, to y = 2.34, so the weightless pushers at 2.6 strike above
    // its centre.
    GameObject& pusher =
        Object(side < 0 ? "Left" : "Right", {0.3f + 3.0f * static_cast<float>(side), 2.6f});
    Rigidbody2D& rb = Body(pusher, 0.0f);
    rb.mass = 5.0f;
    Box(pusher, {0.6f, 0.6f});
    rb.SetVelocity({-6.0f * static_cast<float>(side), 0.0f});
  }
  world.RunFor(3.0);

  // Three seconds at 120 steps per second give about 360 entries; the minimum keeps the loop from
  // passing on a short or empty record.
  ASSERT_GT(heldSteps.positions.size(), 300u);
  for (size_t i = 0; i < heldSteps.positions.size(); ++i) {
    ASSERT_EQ(Bits(heldSteps.positions[i].x), Bits(0.3f)) << "step " << i;
    ASSERT_EQ(Bits(heldSteps.rotations[i]), Bits(0.0f)) << "step " << i;
  }
  EXPECT_EQ(heldRb.velocity().x, 0.0f);
  // Y stays free: it fell onto the ground.
  EXPECT_NEAR(held.transform().position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, FrozenYSlidesOnlySideways) {
  GameObject& block = Object("Block", {0.0f, 1.0f});
  Rigidbody2D& rb = Body(block);
  rb.freezePositionY = true;
  rb.freezeRotation = true;
  Box(block, {1.0f, 1.0f});
  rb.SetVelocity({2.0f, 5.0f});
  // Read before any step runs: SetVelocity itself must drop the frozen component.
  EXPECT_EQ(rb.velocity().y, 0.0f);
  // 120 steps make one second, so speed 2 ends at x = 2. Steps runs whole frames, and a single
  // extra step would add 2/120 = 0.017, more than the tolerance below.
  Steps(120);
  EXPECT_EQ(Bits(block.transform().position().y), Bits(1.0f));
  EXPECT_NEAR(block.transform().position().x, 2.0f, 1e-3f);
}

struct GravityCase {
  float scale;
};
class GravityScaleTest : public PhysicsTest, public ::testing::WithParamInterface<GravityCase> {};

TEST_P(GravityScaleTest, FreeFallFollowsTheScaledGravity) {
  const float scale = GetParam().scale;
  GameObject& ball = Object("Ball", {0.0f, 0.0f});
  Body(ball, scale);
  Circle(ball, 0.1f);
  auto& steps = ball.AddComponent<StepProbe>();
  // One step more than n, because the probe records before each step: entry 120 is written as step
  // 121 begins.
  Steps(121);
  // After n steps of semi-implicit Euler: y = -g s dt² n(n+1)/2.
  const size_t n = 120;
  const double dt = 1.0 / 120.0;
  // At scale 1 this is 4.905 * 121/120 = 4.946 downwards, against 4.905 for a continuous fall.
  // That gap of 0.83 percent is why the second check below allows 1 percent and the first only
  // 0.1.
  const double expected = -0.5 * G * scale * dt * dt * n * (n + 1);
  // The tolerances in the other branch are fractions of the distance and would shrink to 0 here,
  // so this case asks for an exact result.
  if (scale == 0.0f) {
    EXPECT_EQ(Bits(steps.positions[n].y), Bits(0.0f));
  } else {
    EXPECT_NEAR(steps.positions[n].y, expected, 1e-3 * std::fabs(expected));
    EXPECT_NEAR(steps.positions[n].y, -0.5 * G * scale, 0.01 * G * scale);  // one second
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, GravityScaleTest,
                         ::testing::Values(GravityCase{0.0f}, GravityCase{1.0f}, GravityCase{2.0f}),
                         [](const ::testing::TestParamInfo<GravityCase>& p) {
                           // The scale is cut to a whole number, so adding 1.5 beside 1.0 would
                           // give two tests the same name, which GoogleTest does not accept.
                           return "Scale" + std::to_string(static_cast<int>(p.param.scale));
                         });

TEST_F(PhysicsTest, DroppedBodyFallTimeMatchesTheAnalyticValue) {
  const float height = 10.0f;
  GameObject& ball = Object("Ball", {0.0f, height});
  Body(ball);
  Circle(ball, 0.1f);
  auto& steps = ball.AddComponent<StepProbe>();
  // The fall takes about sqrt(20 / 9.81) = 1.43 s, so the record reaches past the crossing.
  world.RunFor(2.0);
  // Crossing time of y = 0, interpolated between the two steps around it.
  double crossed = -1.0;
  const double dt = scene().time().fixedDeltaTime;
  for (size_t i = 1; i < steps.positions.size(); ++i) {
    const float y0 = steps.positions[i - 1].y, y1 = steps.positions[i].y;
    // Strict on one side only, so a sample exactly at 0 still counts and y0 - y1 cannot be 0.
    if (y0 > 0.0f && y1 <= 0.0f) {
      // For example, y0 = 0.03 at entry 170 and y1 = -0.09 give 0.03 / 0.12 = 0.25, so the time is
      // 170.25 steps, or 1.419 s.
      crossed = dt * (static_cast<double>(i - 1) + y0 / (y0 - y1));
      break;
    }
  }
  const double analytic = std::sqrt(2.0 * height / G);
  ASSERT_GT(crossed, 0.0);
  EXPECT_NEAR(crossed, analytic, 0.01 * analytic);
}

TEST_F(PhysicsTest, SmallHingePendulumPeriodMatchesTheAnalyticValue) {
  const float length = 2.0f;
  // At 5 degrees the small-angle formula is off by only about 0.05 percent, far inside the 2
  // percent allowed below.
  const float start = 5.0f * DEG_TO_RAD;
  GameObject& bob = Object("Bob", {length * std::sin(start), -length * std::cos(start)});
  Rigidbody2D& rb = Body(bob);
  // A small radius keeps the bob close to the point mass that the formula assumes.
  Circle(bob, 0.05f);
  auto& hinge = bob.AddComponent<HingeJoint2D>();
  hinge.anchor = {-length * std::sin(start), length * std::cos(start)};  // the pivot at the origin
  auto& steps = bob.AddComponent<StepProbe>();
  world.RunFor(12.0);
  ASSERT_TRUE(hinge.IsConnected());
  // The test never sets connectedAnchor: the hinge has to derive it from the bob's position plus
  // its anchor, which cancel out to the origin.
  EXPECT_NEAR(hinge.connectedAnchor.x, 0.0f, 1e-5f);
  EXPECT_NEAR(hinge.connectedAnchor.y, 0.0f, 1e-5f);
  EXPECT_NE(rb.angularVelocity(), 0.0f);

  // Times the bob crosses x = 0, interpolated; consecutive crossings are half a period apart.
  const double dt = scene().time().fixedDeltaTime;
  std::vector<double> crossings;
  for (size_t i = 1; i < steps.positions.size(); ++i) {
    const float x0 = steps.positions[i - 1].x, x1 = steps.positions[i].x;
    // Crossings in both directions count. A sample exactly at 0 counts as not positive, so it
    // cannot be taken for two crossings.
    if ((x0 > 0.0f) != (x1 > 0.0f))
      crossings.push_back(dt * (static_cast<double>(i - 1) + x0 / (x0 - x1)));
  }
  // The period is about 2.84 s, so crossings come every 1.42 s from 0.71 s on, and 12 s hold about
  // eight. Averaging over the n - 1 half periods between first and last evens out the error of a
  // single one.
  ASSERT_GE(crossings.size(), 7u);
  const double period =
      2.0 * (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1);
  const double analytic = 2.0 * PI * std::sqrt(length / G);
  EXPECT_NEAR(period, analytic, 0.02 * analytic);
  // It swings on a circle about the pivot.
  for (const Vec2& p : steps.positions) ASSERT_NEAR(p.Length(), length, 0.01f);
}

TEST_F(PhysicsTest, MassScalesTheResponseToForces) {
  GameObject& light = Object("Light", {0.0f, 0.0f});
  Rigidbody2D& lightRb = Body(light, 0.0f);
  Box(light, {1.0f, 1.0f});
  GameObject& heavy = Object("Heavy", {5.0f, 0.0f});
  Rigidbody2D& heavyRb = Body(heavy, 0.0f);
  heavyRb.mass = 4.0f;
  Box(heavy, {1.0f, 1.0f});
  world.Frames(2);
  lightRb.AddForce({12.0f, 0.0f});
  heavyRb.AddForce({12.0f, 0.0f});
  Steps(1);
  // Speed is F / m * dt: 12 / 120 = 0.1 for the light body at its default mass, and 12 / 4 / 120 =
  // 0.025 for the heavy one. Steps may run several steps in its frame, so this also shows that a
  // force acts for one step and is then used up.
  EXPECT_NEAR(lightRb.velocity().x, 12.0f / 120.0f, 1e-5f);
  EXPECT_NEAR(heavyRb.velocity().x, 3.0f / 120.0f, 1e-5f);
}

TEST_F(PhysicsTest, FieldsChangedAfterCreationTakeEffect) {
  GameObject& ball = Object("Ball", {0.0f, 0.0f});
  Rigidbody2D& rb = Body(ball, 0.0f);
  CircleCollider2D& circle = Circle(ball, 0.5f);
  world.Frames(3);
  EXPECT_NEAR(ball.transform().position().y, 0.0f, 1e-6f);
  rb.gravityScale = 1.0f;  // as a first activation does
  world.RunFor(0.5);
  EXPECT_LT(ball.transform().position().y, -0.5f);
  EXPECT_NE(physics->OverlapPoint(ball.transform().position() + Vec2{0.45f, 0.0f}), nullptr);
  // The probed point lies 0.45 from the centre, inside radius 0.5 but outside 0.25. No frame runs
  // before the next query, so the query itself must see the new radius.
  circle.radius = 0.25f;
  EXPECT_EQ(physics->OverlapPoint(ball.transform().position() + Vec2{0.45f, 0.0f}), nullptr);
  rb.bodyType = RigidbodyType2D::Static;
  const Vec2 at = ball.transform().position();
  world.RunFor(0.5);
  EXPECT_EQ(ball.transform().position(), at);
  // Moving the object by hand moves its body.
  ball.transform().SetPosition({3.0f, 3.0f});
  EXPECT_EQ(physics->OverlapPoint({3.1f, 3.0f}), &circle);
}

TEST_F(PhysicsTest, SameInputsGiveBitIdenticalPositionsOverTenThousandSteps) {
  // Each call builds the whole scene anew, so the runs share no state. The world dies with the
  // call, which is why a hash and a copied position are returned and not the pointers in moving.
  auto run = []() {
    TestWorld w;
    w.scene->AddSystem(std::make_unique<PhysicsWorld>());
    Scene& s = *w.scene;
    GameObject& ground = s.CreateObject("Ground");
    ground.transform().SetPosition({0.0f, -1.0f});
    ground.AddComponent<BoxCollider2D>().size = {20.0f, 1.0f};
    for (float x : {-9.5f, 9.5f}) {
      GameObject& wall = s.CreateObject("Wall");
      wall.transform().SetPosition({x, 5.0f});
      wall.AddComponent<BoxCollider2D>().size = {1.0f, 12.0f};
    }
    std::vector<Transform*> moving;
    for (int i = 0; i < 24; ++i) {
      GameObject& o = s.CreateObject("Body" + std::to_string(i));
      // The starts run from x = -6 to 6.65, between the walls' inner faces at -9 and 9, at five
      // heights and many angles, so that the bodies collide and tumble.
      o.transform().SetPosition(
          {-6.0f + 0.55f * static_cast<float>(i), 1.0f + 0.7f * static_cast<float>(i % 5)});
      o.transform().SetRotation(7.0f * static_cast<float>(i));
      auto& rb = o.AddComponent<Rigidbody2D>();
      rb.SetVelocity({static_cast<float>(i % 3) - 1.0f, 0.0f});
      if (i % 2 == 0) {
        o.AddComponent<BoxCollider2D>().size = {0.5f, 0.4f};
      } else {
        o.AddComponent<CircleCollider2D>().radius = 0.22f;
      }
      moving.push_back(&o.transform());
    }
    GameObject& bob = s.CreateObject("Bob");
    bob.transform().SetPosition({1.0f, 8.0f});
    bob.AddComponent<Rigidbody2D>();
    bob.AddComponent<CircleCollider2D>().radius = 0.3f;
    bob.AddComponent<HingeJoint2D>().anchor = {-1.0f, 1.0f};
    moving.push_back(&bob.transform());
    GameObject& zone = s.CreateObject("Zone");
    zone.AddComponent<BoxCollider2D>().isTrigger = true;

    const auto end = s.time().physicsStepCount + 10000;
    while (s.time().physicsStepCount < end) w.engine->RunFrame();
    std::uint64_t hash = 1469598103934665603ull;
    // Each value is folded in by xor and a multiplication that wraps at 64 bits, so the order
    // counts and a change in a single value changes the result.
    auto mix = [&](float f) { hash = (hash ^ std::bit_cast<std::uint32_t>(f)) * 1099511628211ull; };
    for (Transform* t : moving) {
      mix(t->position().x);
      mix(t->position().y);
      mix(t->rotation());
    }
    return std::make_pair(hash, moving.front()->position());
  };
  const auto first = run();
  const auto second = run();
  EXPECT_EQ(first.first, second.first);
  // This is where Body0, the first in the list, started; two runs that simulated nothing would
  // also have equal hashes.
  EXPECT_NE(first.second, (Vec2{-6.0f, 1.0f}));  // things did move
}

TEST_F(PhysicsTest, HingeLimitsHoldTheAngle) {
  GameObject& bar = Object("Bar", {1.0f, 0.0f});
  Rigidbody2D& rb = Body(bar, 0.0f);
  Box(bar, {2.0f, 0.2f});
  auto& hinge = bar.AddComponent<HingeJoint2D>();
  // Puts the pivot at the bar's left end, which is the world origin.
  hinge.anchor = {-1.0f, 0.0f};
  hinge.useLimits = true;
  hinge.lowerAngle = -10.0f;
  hinge.upperAngle = 30.0f;
  rb.SetAngularVelocity(200.0f);  // counter-clockwise
  world.RunFor(1.0);
  EXPECT_NEAR(hinge.jointAngle(), 30.0f, 1.0f);
  EXPECT_NEAR(bar.transform().rotation(), 30.0f, 1.0f);
  // Starting from the upper stop, the bar must swing back through the whole 40 degrees, so a stop
  // may hold it but not catch it for good.
  rb.SetAngularVelocity(-200.0f);
  world.RunFor(1.0);
  EXPECT_NEAR(hinge.jointAngle(), -10.0f, 1.0f);
  // The pivot stays where the anchor was.
  EXPECT_NEAR(bar.transform().TransformPoint({-1.0f, 0.0f}).x, 0.0f, 0.01f);
}

TEST(PhysicsWithoutWorld, ComponentsDoNothingAndSayItOnce) {
  std::vector<std::string> lines;
  LogSink previous = SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
  {
    TestWorld w;
    // Three bodies and three colliders could each complain, yet a single message is expected for
    // all of them.
    for (int i = 0; i < 3; ++i) {
      GameObject& o = w.scene->CreateObject("Ball" + std::to_string(i));
      auto& rb = o.AddComponent<Rigidbody2D>();
      o.AddComponent<CircleCollider2D>();
      rb.SetVelocity({1.0f, 2.0f});
      // Without a simulation the body still remembers the velocity it was given.
      EXPECT_EQ(rb.velocity(), (Vec2{1.0f, 2.0f}));
      EXPECT_FALSE(rb.IsSimulated());
    }
    w.Frames(5);
    EXPECT_EQ(w.scene->FindObject("Ball0")->transform().position(), (Vec2{}));
  }
  // The sink refers to the local list, so the previous one must return before that list goes away.
  // The world has already been destroyed by then, so messages from its teardown are captured too.
  SetLogSink(previous);
  int said = 0;
  for (const auto& l : lines) said += l.find("no PhysicsWorld") != std::string::npos ? 1 : 0;
  EXPECT_EQ(said, LOG_ENABLED ? 1 : 0);
}

}  // namespace
}  // namespace upward::test
