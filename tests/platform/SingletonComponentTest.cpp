/*
 * Checks how a class-wide Instance() call finds, creates or refuses a component in the current
 * scene. Each test starts with a new world from the fixture, which registers both component types,
 * then places objects and compares what Instance() returns with them. The result depends on state
 * held per class, not per object, so earlier calls and destructions within a test matter as much
 * as what the scene holds now.
 */
#include <gtest/gtest.h>

#include "platform/SingletonComponent.h"
#include "support/TestScene.h"

namespace upward::test {
namespace {

class Manager : public SingletonComponent<Manager> {
 public:
  int awakeCalls = 0;
  Manager* seenInAwake = nullptr;
  void Awake() override {
    ++awakeCalls;
    seenInAwake = Instance();  // a manager's own hooks may reach for it
  }
};

// A manager whose hooks leave Instance alone, so only the test's calls fill the cache.
class PlainManager : public SingletonComponent<PlainManager> {};

struct SingletonTest : ::testing::Test {
  SingletonTest() {
    world.registry.Register<Manager>("Manager");
    world.registry.Register<PlainManager>("PlainManager");
  }
  TestWorld world;
};

TEST_F(SingletonTest, CreatesOneNamedObjectWhenTheSceneHasNone) {
  Manager* m = Manager::Instance();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->gameObject().name(), "(SINGLETON) Manager");
  EXPECT_TRUE(m->gameObject().survivesSceneChange());
  EXPECT_EQ(Manager::Instance(), m);
  EXPECT_EQ(m->awakeCalls, 1);
  // Awake runs while Instance() is still creating the object, and its nested call must already get
  // that same object. A second creation would show up in the counts here.
  EXPECT_EQ(m->seenInAwake, m);
  EXPECT_EQ(world.scene->FindComponents<Manager>().size(), 1u);
}

TEST_F(SingletonTest, OneInTheSceneIsUsedUnchanged) {
  auto& m = world.scene->CreateObject("GameManager").AddComponent<Manager>();
  EXPECT_EQ(Manager::Instance(), &m);
  EXPECT_FALSE(m.gameObject().survivesSceneChange());
}

// PlainManager is needed here: Manager's Awake would call Instance() while A was still alone, so
// the pair would never be met by a first lookup.
TEST_F(SingletonTest, TwoInTheSceneGiveTheFirstMarkedToSurvive) {
  auto& first = world.scene->CreateObject("A").AddComponent<PlainManager>();
  auto& second = world.scene->CreateObject("B").AddComponent<PlainManager>();
  EXPECT_EQ(PlainManager::Instance(), &first);
  EXPECT_TRUE(first.gameObject().survivesSceneChange());
  EXPECT_FALSE(second.gameObject().survivesSceneChange());
  EXPECT_EQ(world.scene->FindComponents<PlainManager>().size(), 2u);
}

TEST_F(SingletonTest, InactiveOnesAreNotFound) {
  GameObject& hidden = world.scene->CreateObject("Hidden");
  hidden.SetActive(false);
  hidden.AddComponent<Manager>();
  Manager* m = Manager::Instance();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->gameObject().name(), "(SINGLETON) Manager");
}

TEST_F(SingletonTest, AfterAnyDestroyedInstanceReturnsNoneForGood) {
  auto& a = world.scene->CreateObject("A").AddComponent<Manager>();
  world.scene->CreateObject("B").AddComponent<Manager>();
  EXPECT_EQ(Manager::Instance(), &a);
  world.scene->Destroy(*world.scene->FindObject("B"));
  // The destroyed B was never the one returned, and A is still alive, yet the class now answers
  // null.
  EXPECT_EQ(Manager::Instance(), nullptr);
  world.scene->CreateObject("C").AddComponent<Manager>();
  EXPECT_EQ(Manager::Instance(), nullptr);
}

TEST_F(SingletonTest, ANewSceneStartsWithFreshClassState) {
  world.scene->CreateObject("A").AddComponent<Manager>();
  world.scene->Destroy(*world.scene->FindObject("A"));
  EXPECT_EQ(Manager::Instance(), nullptr);
  TestWorld next;
  next.registry.Register<Manager>("Manager");
  EXPECT_NE(Manager::Instance(), nullptr);
}

}  // namespace
}  // namespace upward::test
