#include <string>

#include "PhysicsFixture.h"

namespace upward::test {
namespace {

// How an overlap of a moving body with a trigger area comes to an end.
enum class Ending {
  PassThrough,
  DisableTrigger,
  DeactivateTrigger,
  DisableBodyCollider,
  DeactivateBody
};

struct EndingCase {
  const char* name;
  Ending ending;
  bool restores;  // switching the removed part back on while still overlapping enters again
};

class TriggerEndingTest : public PhysicsTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(TriggerEndingTest, EnterAndExitOnceOnBothSides) {
  const EndingCase& tc = GetParam();
  GameObject& area = Object("Area", {0.0f, 0.0f});
  BoxCollider2D& areaBox = Box(area, {2.0f, 2.0f}, true);
  auto& areaProbe = area.AddComponent<ContactProbe>();

  GameObject& ball = Object("Ball", {-3.0f, 0.0f});
  Rigidbody2D& rb = Body(ball, 0.0f);
  CircleCollider2D& ballCircle = Circle(ball, 0.25f);
  auto& ballProbe = ball.AddComponent<ContactProbe>();
  rb.SetVelocity({6.0f, 0.0f});

  world.RunFor(0.5);  // the ball is now inside the area
  ASSERT_EQ(areaProbe.enters, 1);
  ASSERT_EQ(ballProbe.enters, 1);
  EXPECT_EQ(areaProbe.log.front(), "enter Ball");
  EXPECT_EQ(ballProbe.log.front(), "enter Area");
  EXPECT_EQ(areaProbe.exits + ballProbe.exits, 0);

  auto setRemoved = [&](bool removed) {
    switch (tc.ending) {
      case Ending::PassThrough:
        break;
      case Ending::DisableTrigger:
        areaBox.SetEnabled(!removed);
        break;
      case Ending::DeactivateTrigger:
        area.SetActive(!removed);
        break;
      case Ending::DisableBodyCollider:
        ballCircle.SetEnabled(!removed);
        break;
      case Ending::DeactivateBody:
        ball.SetActive(!removed);
        break;
    }
  };
  if (tc.ending != Ending::PassThrough) rb.SetVelocity({0.0f, 0.0f});
  setRemoved(true);
  world.RunFor(1.0);
  EXPECT_EQ(areaProbe.enters, 1);
  EXPECT_EQ(ballProbe.enters, 1);
  EXPECT_EQ(areaProbe.exits, 1);
  EXPECT_EQ(ballProbe.exits, 1);
  EXPECT_EQ(areaProbe.log.back(), "exit Ball");
  EXPECT_EQ(ballProbe.log.back(), "exit Area");
  EXPECT_EQ(areaProbe.collisions + ballProbe.collisions, 0);  // a trigger never collides

  if (!tc.restores) return;
  setRemoved(false);
  world.RunFor(0.5);
  EXPECT_EQ(areaProbe.enters, 2);
  EXPECT_EQ(ballProbe.enters, 2);
  EXPECT_EQ(areaProbe.exits, 1);
  EXPECT_EQ(ballProbe.exits, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, TriggerEndingTest,
    ::testing::Values(EndingCase{"PassThrough", Ending::PassThrough, false},
                      EndingCase{"DisableTrigger", Ending::DisableTrigger, true},
                      EndingCase{"DeactivateTrigger", Ending::DeactivateTrigger, true},
                      EndingCase{"DisableBodyCollider", Ending::DisableBodyCollider, true},
                      EndingCase{"DeactivateBody", Ending::DeactivateBody, true}),
    [](const ::testing::TestParamInfo<EndingCase>& p) { return std::string(p.param.name); });

TEST_F(PhysicsTest, HookThatDeactivatesItsObjectDropsTheOtherPendingEnters) {
  // Two balls reach a pickup in the same step; the pickup hides itself at the first.
  GameObject& pickup = Object("Pickup", {0.0f, 0.0f});
  Box(pickup, {1.0f, 1.0f}, true);
  auto& pickupProbe = pickup.AddComponent<ContactProbe>();
  pickupProbe.onEnter = [&](Collider2D&) { pickup.SetActive(false); };
  ContactProbe* probes[2];
  for (int i = 0; i < 2; ++i) {
    GameObject& ball = Object("Ball" + std::to_string(i), {-2.0f, i == 0 ? 0.2f : -0.2f});
    Body(ball, 0.0f).SetVelocity({4.0f, 0.0f});
    Circle(ball, 0.1f);
    probes[i] = &ball.AddComponent<ContactProbe>();
  }
  world.RunFor(1.0);
  EXPECT_EQ(pickupProbe.enters, 1);
  EXPECT_FALSE(pickup.activeSelf());
  // The ball that was told it entered is told it left; the other heard nothing at all.
  EXPECT_EQ(probes[0]->enters + probes[1]->enters, 1);
  EXPECT_EQ(probes[0]->exits + probes[1]->exits, 1);
  EXPECT_EQ(probes[0]->enters, probes[0]->exits);
  EXPECT_EQ(pickupProbe.exits, 1);
}

TEST_F(PhysicsTest, HookThatSwitchesOnAFloorLetsTheBodyStandOnIt) {
  // A one-way floor: the detection area switches the solid floor on as the body comes down.
  GameObject& floor = Object("Floor", {0.0f, 0.0f});
  GameObject& solid = Object("Solid", {0.0f, 0.0f}, &floor);
  BoxCollider2D& solidBox = Box(solid, {4.0f, 0.2f});
  solidBox.SetEnabled(false);
  Box(floor, {4.0f, 1.5f}, true);
  auto& floorProbe = floor.AddComponent<ContactProbe>();
  floorProbe.onEnter = [&](Collider2D& other) {
    solidBox.SetEnabled(other.transform().position().y >= floor.transform().position().y);
  };
  GameObject& ball = Object("Ball", {0.0f, 3.0f});
  Rigidbody2D& rb = Body(ball);
  Circle(ball, 0.25f);
  world.RunFor(2.0);
  EXPECT_EQ(floorProbe.enters, 1);
  EXPECT_TRUE(solidBox.IsInWorld());
  EXPECT_NEAR(ball.transform().position().y, 0.1f + 0.25f, 0.02f);
  EXPECT_NEAR(rb.velocity().y, 0.0f, 1e-3f);
}

TEST_F(PhysicsTest, SolidContactCallsCollisionEnterOnBothSidesWithItsDetails) {
  GameObject& ground = Object("Ground", {0.0f, 0.0f});
  ground.SetTag("Danger");
  Box(ground, {10.0f, 1.0f});
  auto& groundProbe = ground.AddComponent<ContactProbe>();
  GameObject& ball = Object("Ball", {0.0f, 2.0f});
  Rigidbody2D& rb = Body(ball);
  Circle(ball, 0.25f);
  auto& ballProbe = ball.AddComponent<ContactProbe>();
  // Stop dead on any solid contact, as the character does.
  ballProbe.onCollision = [&](const Collision2D&) { rb.SetVelocity({0.0f, 0.0f}); };

  world.RunFor(1.5);
  ASSERT_EQ(ballProbe.collisions, 1);
  ASSERT_EQ(groundProbe.collisions, 1);
  const Collision2D& hit = ballProbe.lastCollision;
  EXPECT_EQ(hit.gameObject, &ground);
  EXPECT_TRUE(hit.gameObject->CompareTag("Danger"));
  EXPECT_EQ(hit.rigidbody, nullptr);
  EXPECT_EQ(hit.otherRigidbody, &rb);
  EXPECT_EQ(hit.otherCollider, ball.GetComponent<CircleCollider2D>());
  ASSERT_GE(hit.contactCount, 1);
  EXPECT_NEAR(hit.contacts[0].normal.y, 1.0f, 1e-4f);  // points at the ball
  EXPECT_NEAR(hit.contacts[0].point.y, 0.5f, 0.05f);
  EXPECT_GT(hit.relativeVelocity.y, 4.0f);  // the ground comes up at the falling ball
  EXPECT_EQ(groundProbe.lastCollision.gameObject, &ball);
  EXPECT_EQ(groundProbe.lastCollision.rigidbody, &rb);
  EXPECT_NEAR(groundProbe.lastCollision.contacts[0].normal.y, -1.0f, 1e-4f);
  EXPECT_NEAR(ball.transform().position().y, 0.75f, 0.02f);
  EXPECT_EQ(ballProbe.enters + groundProbe.enters, 0);
}

TEST_F(PhysicsTest, ChildCollidersBelongToTheBodyAndTellBothObjects) {
  GameObject& ground = Object("Ground", {0.0f, 0.0f});
  Box(ground, {10.0f, 1.0f});
  GameObject& zone = Object("Zone", {0.0f, 2.0f});
  Box(zone, {10.0f, 0.5f}, true);
  auto& zoneProbe = zone.AddComponent<ContactProbe>();

  GameObject& player = Object("Player", {0.0f, 4.0f});
  Rigidbody2D& rb = Body(player);
  auto& playerProbe = player.AddComponent<ContactProbe>();
  GameObject& feet = Object("Feet", {0.0f, -0.5f}, &player);
  Box(feet, {0.5f, 0.2f});
  auto& feetProbe = feet.AddComponent<ContactProbe>();

  world.RunFor(2.0);
  EXPECT_EQ(feet.GetComponent<BoxCollider2D>()->attachedRigidbody(), &rb);
  // The feet touch the ground: the body stands 0.5 + 0.1 above the ground's top.
  EXPECT_NEAR(player.transform().position().y, 0.5f + 0.5f + 0.1f, 0.02f);
  EXPECT_EQ(feetProbe.collisions, 1);
  EXPECT_EQ(playerProbe.collisions, 1);
  EXPECT_EQ(playerProbe.lastCollision.otherCollider, feet.GetComponent<BoxCollider2D>());
  EXPECT_EQ(feetProbe.enters, 1);
  EXPECT_EQ(playerProbe.enters, 1);
  EXPECT_EQ(playerProbe.exits, 1);
  EXPECT_EQ(zoneProbe.enters, 1);
  EXPECT_EQ(zoneProbe.exits, 1);
  EXPECT_EQ(zoneProbe.log, (std::vector<std::string>{"enter Feet", "exit Feet"}));
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsAnimatedTransformAndPushes) {
  // A block moved by writing its transform each frame, as an animation does.
  struct Animate : Component {
    void Update() override {
      Vec2 p = transform().position();
      p.x += 3.0f * scene().time().deltaTime;
      transform().SetPosition(p);
    }
  };
  GameObject& block = Object("Block", {-2.0f, 0.0f});
  Body(block, 0.0f, RigidbodyType2D::Kinematic);
  Box(block, {1.0f, 1.0f});
  block.AddComponent<Animate>();
  GameObject& ball = Object("Ball", {0.0f, 0.0f});
  Rigidbody2D& ballRb = Body(ball, 0.0f);
  Circle(ball, 0.25f);
  auto& ballProbe = ball.AddComponent<ContactProbe>();

  world.RunFor(1.0);
  EXPECT_EQ(ballProbe.collisions, 1);
  // Spread over the frame's steps, the push carries the ball at the block's own speed.
  EXPECT_NEAR(ballRb.velocity().x, 3.0f, 0.3f);
  // The animation has already moved the block's transform one frame (0.1) past its body.
  EXPECT_GT(ball.transform().position().x, block.transform().position().x + 0.6f);
  EXPECT_EQ(block.GetComponent<Rigidbody2D>()->velocity().x, 0.0f);  // driven, not given speed
}

TEST_F(PhysicsTest, StaticColliderFollowsItsTransform) {
  GameObject& wall = Object("Wall", {0.0f, 0.0f});
  Box(wall, {1.0f, 1.0f});
  world.Frames(2);
  EXPECT_NE(physics->OverlapPoint({0.0f, 0.0f}), nullptr);
  wall.transform().SetPosition({5.0f, 0.0f});
  EXPECT_EQ(physics->OverlapPoint({0.0f, 0.0f}), nullptr);
  EXPECT_EQ(physics->OverlapPoint({5.2f, 0.2f}), wall.GetComponent<BoxCollider2D>());

  // A body resting on a platform that is then taken away falls instead of floating.
  GameObject& ball = Object("Ball", {5.0f, 1.0f});
  Body(ball);
  Circle(ball, 0.25f);
  world.RunFor(2.0);  // long enough to fall asleep
  EXPECT_NEAR(ball.transform().position().y, 0.75f, 0.02f);
  wall.SetActive(false);
  world.RunFor(0.5);
  EXPECT_LT(ball.transform().position().y, 0.0f);
}

TEST_F(PhysicsTest, TriggerSwitchedOnOverARestingBodyReportsTheEnter) {
  GameObject& ground = Object("Ground", {0.0f, -0.5f});
  Box(ground, {10.0f, 1.0f});
  GameObject& ball = Object("Ball", {0.0f, 0.25f});
  Body(ball);
  Circle(ball, 0.25f);
  auto& ballProbe = ball.AddComponent<ContactProbe>();
  GameObject& zone = Object("Zone", {0.0f, 0.5f});
  BoxCollider2D& zoneBox = Box(zone, {2.0f, 2.0f}, true);
  zoneBox.SetEnabled(false);
  world.RunFor(3.0);  // Box2D puts the resting ball to sleep
  EXPECT_EQ(ballProbe.enters, 0);
  for (int cycle = 1; cycle <= 3; ++cycle) {
    zoneBox.SetEnabled(true);
    world.Frames(2);
    EXPECT_EQ(ballProbe.enters, cycle);
    zoneBox.SetEnabled(false);
    world.Frames(2);
    EXPECT_EQ(ballProbe.exits, cycle);
  }
}

TEST_F(PhysicsTest, KinematicBodyMovedEveryStepKeepsUp) {
  // Moved from FixedUpdate: each step's new place is reached within that step.
  struct StepMover : Component {
    void FixedUpdate() override {
      transform().SetPosition(transform().position() + Vec2{0.01f, 0.0f});
    }
  };
  GameObject& block = Object("Block", {0.0f, 0.0f});
  Body(block, 0.0f, RigidbodyType2D::Kinematic);
  Box(block, {1.0f, 1.0f});
  block.AddComponent<StepMover>();
  Steps(120);
  EXPECT_NEAR(block.transform().position().x, 1.2f, 0.02f);
  EXPECT_NE(physics->OverlapPoint(block.transform().position()), nullptr);
}

TEST_F(PhysicsTest, ColliderMovedUnderABodyJoinsIt) {
  GameObject& ground = Object("Ground", {0.0f, -0.5f});
  Box(ground, {10.0f, 1.0f});
  GameObject& body = Object("Body", {0.0f, 3.0f});
  Rigidbody2D& rb = Body(body);
  GameObject& part = Object("Part", {4.0f, 3.0f});
  CircleCollider2D& circle = Circle(part, 0.5f);
  world.Frames(2);
  EXPECT_EQ(circle.attachedRigidbody(), nullptr);
  part.transform().SetParent(&body.transform(), true);
  world.RunFor(2.0);
  EXPECT_EQ(circle.attachedRigidbody(), &rb);
  EXPECT_NEAR(part.transform().position().y, 0.5f, 0.02f);  // fell with the body onto the ground
}

}  // namespace
}  // namespace upward::test
