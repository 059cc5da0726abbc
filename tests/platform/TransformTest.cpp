/*
 * Checks how transforms combine through their parents, how reparenting treats the local and world
 * position, and how an inactive parent affects a child. No frames are run, so the results must be
 * right as soon as a setter returns.
 */
#include <gtest/gtest.h>

#include "support/TestScene.h"

namespace upward::test {
namespace {

void ExpectNear(Vec2 a, Vec2 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
}

TEST(TransformTest, WorldValuesComposeThroughParents) {
  TestWorld world;
  GameObject& p = world.scene->CreateObject("P");
  GameObject& c = world.scene->CreateObject("C", &p);
  p.transform().SetLocalPosition({10, 0});
  p.transform().SetLocalRotation(90);
  p.transform().SetLocalScale({2, 2});
  c.transform().SetLocalPosition({1, 0});
  // Scale comes first, then rotation, then translation: (1, 0) becomes (2, 0), turned by 90
  // degrees (0, 2), and moved by (10, 0) it is (10, 2).
  ExpectNear(c.transform().position(), {10, 2});
  EXPECT_NEAR(c.transform().rotation(), 90, 1e-4f);
  ExpectNear(c.transform().lossyScale(), {2, 2});
  // Moving the parent moves the child's world position through the cache.
  p.transform().SetLocalPosition({0, 0});
  ExpectNear(c.transform().position(), {0, 2});
  c.transform().SetPosition({4, 4});
  // The way back undoes the parent's steps: (4, 4) turned by -90 degrees is (4, -4), and halved it
  // is (2, -2).
  ExpectNear(c.transform().localPosition(), {2, -2});
  ExpectNear(c.transform().position(), {4, 4});
}

TEST(TransformTest, ReparentKeepsLocalOrWorldAsAsked) {
  TestWorld world;
  GameObject& a = world.scene->CreateObject("A");
  GameObject& b = world.scene->CreateObject("B");
  GameObject& c = world.scene->CreateObject("C");
  a.transform().SetLocalPosition({5, 5});
  c.transform().SetLocalPosition({1, 1});
  c.transform().SetParent(&a.transform(), true);
  ExpectNear(c.transform().position(), {1, 1});
  // Keeping the world position means a new local one: (1, 1) - (5, 5). The next call keeps that
  // local value, and as B is at the origin, it becomes the world position.
  ExpectNear(c.transform().localPosition(), {-4, -4});
  c.transform().SetParent(&b.transform(), false);
  ExpectNear(c.transform().position(), {-4, -4});
  EXPECT_EQ(a.transform().childCount(), 0);
  EXPECT_EQ(b.transform().childCount(), 1);
}

TEST(TransformTest, ReparentUnderInactiveParentDeactivates) {
  TestWorld world;
  GameObject& hidden = world.scene->CreateObject("Hidden");
  hidden.SetActive(false);
  GameObject& o = world.scene->CreateObject("O");
  EXPECT_TRUE(o.activeInHierarchy());
  o.transform().SetParent(&hidden.transform());
  EXPECT_FALSE(o.activeInHierarchy());
  EXPECT_TRUE(o.activeSelf());
}

}  // namespace
}  // namespace upward::test
