/*
 * Checks what point, box and ray queries return against colliders whose edges can be worked out by
 * hand, and what the debug outlines report for the same kinds of shape. The query tests share one
 * fixed layout, built afresh for each test, while the scale and outline tests start from the base
 * fixture and create their own objects. Expected results are compared by collider address, so a
 * hit on the wrong shape fails even where some hit was due. Probe points sit close to either side
 * of an edge, so moving or resizing a shape means recalculating them.
 */
#include <cmath>

#include "PhysicsFixture.h"

namespace upward::test {
namespace {

class QueryTest : public PhysicsTest {
 protected:
  // Spans the tests rely on: the wall covers x 4.5 to 5.5 and the zone, a trigger, x 1.5 to 2.5,
  // both y -2 to 2. The ball reaches 0.5 around (0, 3), and the disabled box covers x -6 to -4.
  QueryTest() {
    GameObject& wall = Object("Wall", {5.0f, 0.0f});
    wallBox = &Box(wall, {1.0f, 4.0f});
    GameObject& zone = Object("Zone", {2.0f, 0.0f});
    zoneBox = &Box(zone, {1.0f, 4.0f}, true);
    GameObject& ball = Object("Ball", {0.0f, 3.0f});
    Body(ball, 0.0f);
    ballCircle = &Circle(ball, 0.5f);
    GameObject& off = Object("Off", {-5.0f, 0.0f});
    offBox = &Box(off, {2.0f, 2.0f});
    offBox->SetEnabled(false);
  }
  BoxCollider2D* wallBox;
  BoxCollider2D* zoneBox;
  CircleCollider2D* ballCircle;
  BoxCollider2D* offBox;
};

TEST_F(QueryTest, OverlapPointFindsSolidsAndTriggersWhenAsked) {
  EXPECT_EQ(physics->OverlapPoint({5.2f, 1.9f}), wallBox);
  EXPECT_EQ(physics->OverlapPoint({5.6f, 0.0f}), nullptr);
  EXPECT_EQ(physics->OverlapPoint({2.0f, 0.0f}), zoneBox);
  EXPECT_EQ(physics->OverlapPoint({2.0f, 0.0f}, false), nullptr);
  // The point is about 0.42 from the ball's centre, within its radius of 0.5; the next one is
  // about 0.57 away.
  EXPECT_EQ(physics->OverlapPoint({0.3f, 3.3f}), ballCircle);
  EXPECT_EQ(physics->OverlapPoint({0.4f, 3.4f}),
            nullptr);  // inside the box around it, not the circle
  EXPECT_EQ(physics->OverlapPoint({-5.0f, 0.0f}), nullptr);  // disabled
  // No step runs between enabling and asking, so the query itself must see the change.
  offBox->SetEnabled(true);
  EXPECT_EQ(physics->OverlapPoint({-5.0f, 0.0f}), offBox);
}

TEST_F(QueryTest, OverlapBoxSeesEveryShapeItTouches) {
  // This box spans x 1.9 to 5.1, overlapping the zone's right edge at 2.5 and the wall's left edge
  // at 4.5.
  auto all = physics->OverlapBoxAll({3.5f, 0.0f}, {3.2f, 1.0f});
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], wallBox);  // in the order they joined the world
  EXPECT_EQ(all[1], zoneBox);
  EXPECT_EQ(physics->OverlapBox({3.5f, 0.0f}, {3.2f, 1.0f}, 0.0f, false), wallBox);
  // At 1.8 wide it spans x 2.6 to 4.4 and fits in the gap, 0.1 clear of each shape.
  EXPECT_EQ(physics->OverlapBox({3.5f, 0.0f}, {1.8f, 1.0f}, 0.0f, false), nullptr);
  // Turned upright, the same thin box no longer reaches either.
  EXPECT_EQ(physics->OverlapBox({3.5f, 0.0f}, {2.8f, 0.2f}, 90.0f), nullptr);
}

TEST_F(QueryTest, RaycastGivesTheFirstHitWithPointNormalAndDistance) {
  auto hit = physics->Raycast({0.0f, 0.0f}, {1.0f, 0.0f}, 20.0f);
  // An assert, because reading an empty result below would be undefined.
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, zoneBox);
  EXPECT_NEAR(hit->point.x, 1.5f, 1e-4f);
  EXPECT_NEAR(hit->distance, 1.5f, 1e-4f);
  EXPECT_NEAR(hit->normal.x, -1.0f, 1e-5f);

  hit = physics->Raycast({0.0f, 0.0f}, {10.0f, 0.0f}, 20.0f, false);  // any direction length
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, wallBox);
  // The distance is in world units, 5 - 0.5, and not in multiples of the direction's length, which
  // would give 0.45.
  EXPECT_NEAR(hit->distance, 4.5f, 1e-4f);

  EXPECT_FALSE(physics->Raycast({0.0f, 0.0f}, {1.0f, 0.0f}, 1.0f).has_value());  // too short
  EXPECT_FALSE(
      physics->Raycast({0.0f, 0.0f}, {-1.0f, 0.0f}, 20.0f).has_value());  // disabled box behind
  // A zero direction or a NaN origin gives no hit.
  EXPECT_FALSE(physics->Raycast({0.0f, 0.0f}, {0.0f, 0.0f}, 20.0f).has_value());
  EXPECT_FALSE(physics->Raycast({NAN, 0.0f}, {1.0f, 0.0f}, 20.0f).has_value());

  // An unlimited length is accepted. The ray passes left of the zone and meets the ball's
  // underside at y 3 - 0.5.
  hit = physics->Raycast({0.0f, 0.0f}, {0.0f, 1.0f}, INFINITY);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, ballCircle);
  EXPECT_NEAR(hit->normal.y, -1.0f, 1e-4f);
  EXPECT_NEAR(hit->distance, 2.5f, 1e-4f);
}

TEST_F(PhysicsTest, SizesAndOffsetsFollowTheLossyScale) {
  GameObject& parent = Object("Parent", {0.0f, 0.0f});
  parent.transform().SetLocalScale({2.0f, 1.0f});
  GameObject& child = Object("Child", {1.0f, 0.0f}, &parent);  // world x 2
  child.transform().SetLocalScale({1.0f, 3.0f});
  BoxCollider2D& box = Box(child, {1.0f, 1.0f});
  // The parent's x scale doubles both offset and width; the child's own y scale makes the height
  // 3.
  box.offset = {0.5f, 0.0f};  // world offset 1
  // World box: centre (3, 0), 2 wide and 3 tall.
  EXPECT_EQ(physics->OverlapPoint({3.9f, 1.4f}), &box);
  EXPECT_EQ(physics->OverlapPoint({4.1f, 0.0f}), nullptr);
  EXPECT_EQ(physics->OverlapPoint({3.0f, 1.6f}), nullptr);

  GameObject& round = Object("Round", {10.0f, 0.0f});
  // The negative scale counts by its size: the radius is 1 * 2, so the circle spans x 8 to 12.
  round.transform().SetLocalScale({0.5f, -2.0f});
  CircleCollider2D& circle = Circle(round, 1.0f);
  EXPECT_EQ(physics->OverlapPoint({11.9f, 0.0f}), &circle);  // radius by the larger axis
  EXPECT_EQ(physics->OverlapPoint({12.1f, 0.0f}), nullptr);

  // A zero size is bad content: the collider still exists, as the smallest valid shape.
  BoxCollider2D& flat = Box(Object("Flat", {20.0f, 0.0f}), {0.0f, 1.0f});
  EXPECT_EQ(physics->OverlapPoint({20.0f, 0.0f}), &flat);
}

TEST_F(PhysicsTest, DebugOutlinesListEveryColliderWithItsState) {
  GameObject& turned = Object("Turned", {1.0f, 1.0f});
  turned.transform().SetRotation(90.0f);
  BoxCollider2D& box = Box(turned, {2.0f, 1.0f});
  GameObject& zone = Object("Zone", {5.0f, 0.0f});
  zone.transform().SetLocalScale({2.0f, 2.0f});
  CircleCollider2D& circle = Circle(zone, 0.5f, true);
  GameObject& hidden = Object("Hidden", {0.0f, 0.0f});
  BoxCollider2D& off = Box(hidden, {1.0f, 1.0f});
  // Only the object is switched off, not the collider, yet its outline must still be listed, as
  // disabled.
  hidden.SetActive(false);

  const auto outlines = PhysicsWorld::DebugOutlines(scene());
  ASSERT_EQ(outlines.size(), 3u);
  EXPECT_EQ(outlines[0].collider, &box);
  EXPECT_EQ(outlines[0].state, ColliderState::Solid);
  ASSERT_EQ(outlines[0].points.size(), 4u);
  // Turned a quarter: 1 wide and 2 tall about (1, 1).
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  // Taking the extremes keeps the check independent of which corner comes first.
  for (const Vec2& p : outlines[0].points) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  EXPECT_NEAR(minX, 0.5f, 1e-5f);
  EXPECT_NEAR(maxX, 1.5f, 1e-5f);
  EXPECT_NEAR(minY, 0.0f, 1e-5f);
  EXPECT_NEAR(maxY, 2.0f, 1e-5f);
  EXPECT_EQ(outlines[1].collider, &circle);
  EXPECT_EQ(outlines[1].state, ColliderState::Trigger);
  EXPECT_TRUE(outlines[1].isCircle);
  // The radius of 0.5 is doubled by the object's scale.
  EXPECT_NEAR(outlines[1].radius, 1.0f, 1e-6f);
  EXPECT_EQ(outlines[1].center, (Vec2{5.0f, 0.0f}));
  EXPECT_EQ(outlines[2].collider, &off);
  EXPECT_EQ(outlines[2].state, ColliderState::Disabled);
}

}  // namespace
}  // namespace upward::test
