/*
 * Checks when components receive their lifecycle hooks as objects are created, activated,
 * disabled, moved and destroyed. Recorder components append each hook to one log owned by the
 * fixture, and a test takes the log after each action to compare what that action alone caused.
 * Hooks that fire at once show up before any frame is run, while deferred ones need a call to
 * Frames.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "support/TestScene.h"

namespace upward::test {
namespace {

class LifecycleTest : public ::testing::Test {
 protected:
  // With an empty label the entries carry the object's name, which is why expectations read like
  // "A.Awake".
  Recorder& Add(GameObject& o, const std::string& label = "") {
    return o.AddComponent<Recorder>(&log, label);
  }
  // Empties the log as it returns it, so the next call yields only later hooks. Tests also call it
  // just to discard setup entries.
  std::vector<std::string> Take() { return std::exchange(log, {}); }

  // Declared before the world: the scene's teardown still writes OnDestroy hooks into it.
  std::vector<std::string> log;
  TestWorld world;
};

TEST_F(LifecycleTest, AwakeAndEnableAtOnceStartDeferredToTheNextFlush) {
  GameObject& a = world.scene->CreateObject("A");
  Add(a);
  EXPECT_EQ(Take(), (std::vector<std::string>{"A.Awake", "A.OnEnable"}));
  world.Frames(1);
  const auto first = Take();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.front(), "A.Start");
  // 30 fps and a 1/120 s step: the first frame has no elapsed time, so no physics step.
  EXPECT_EQ(first, (std::vector<std::string>{"A.Start", "A.Update"}));
  world.Frames(1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"A.FixedUpdate", "A.FixedUpdate", "A.FixedUpdate",
                                              "A.FixedUpdate", "A.Update"}));
}

TEST_F(LifecycleTest, NeverActiveObjectGetsNoHooksUntilActivated) {
  GameObject& parent = world.scene->CreateObject("P");
  parent.SetActive(false);
  GameObject& child = world.scene->CreateObject("C", &parent);
  Add(child);
  world.Frames(3);
  EXPECT_TRUE(Take().empty());
  // The child's own flag stays true while its parent is inactive; only the combined state is
  // false, and that is what holds back its hooks.
  EXPECT_TRUE(child.activeSelf());
  EXPECT_FALSE(child.activeInHierarchy());
  parent.SetActive(true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"C.Awake", "C.OnEnable"}));
}

TEST_F(LifecycleTest, EachActivationCallsEnableAndDisableButAwakeAndStartOnce) {
  GameObject& a = world.scene->CreateObject("A");
  Add(a);
  world.Frames(1);
  Take();
  a.SetActive(false);
  a.SetActive(false);  // no change, no hook
  a.SetActive(true);
  world.Frames(1);
  // The frame also logs steps and an update, so the test checks the first two entries and counts
  // the rest instead of comparing the whole list.
  auto got = Take();
  EXPECT_EQ(got[0], "A.OnDisable");
  EXPECT_EQ(got[1], "A.OnEnable");
  EXPECT_EQ(std::count(got.begin(), got.end(), "A.Awake"), 0);
  EXPECT_EQ(std::count(got.begin(), got.end(), "A.Start"), 0);
}

TEST_F(LifecycleTest, DisabledComponentIsAwokenButStartsOnlyOnceEnabled) {
  GameObject& a = world.scene->CreateObject("A");
  // The object is inactive while the component is added, so the component can be disabled before
  // Awake would run.
  a.SetActive(false);
  Recorder& r = Add(a);
  r.SetEnabled(false);
  a.SetActive(true);
  world.Frames(2);
  // Two frames pass with no Start, FixedUpdate or Update, since the component is still disabled.
  EXPECT_EQ(Take(), (std::vector<std::string>{"A.Awake"}));
  r.SetEnabled(true);
  world.Frames(1);
  auto got = Take();
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0], "A.OnEnable");
  EXPECT_EQ(got[1], "A.Start");
}

// Creates an object from inside FixedUpdate, as a physics-step spawner would.
class Spawner : public Component {
 public:
  std::vector<std::string>* log = nullptr;
  bool spawned = false;
  void FixedUpdate() override {
    if (spawned) return;
    // Set before the object is created, so later steps spawn nothing more and the log holds the
    // hooks of one object.
    spawned = true;
    GameObject& o = scene().CreateObject("Spawned");
    o.AddComponent<Recorder>(log);
  }
};

TEST_F(LifecycleTest, ObjectCreatedDuringAStepStartsBeforeItsFirstFixedUpdate) {
  // Uses up the frame with no elapsed time, so the frames that follow contain physics steps for
  // the spawner to act in.
  world.Frames(1);
  GameObject& s = world.scene->CreateObject("S");
  s.AddComponent<Spawner>().log = &log;
  world.Frames(2);
  auto got = Take();
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got[0], "Spawned.Awake");
  EXPECT_EQ(got[1], "Spawned.OnEnable");
  EXPECT_EQ(got[2], "Spawned.Start");
  EXPECT_EQ(got[3], "Spawned.FixedUpdate");
}

TEST_F(LifecycleTest, ObjectActivatedMidFrameByAnotherUpdate) {
  GameObject& late = world.scene->CreateObject("Late");
  late.SetActive(false);
  Add(late);
  struct Activator : Component {
    GameObject* target = nullptr;
    // Runs every frame, but once the target is active the call changes nothing and adds no hooks.
    void Update() override { target->SetActive(true); }
  };
  GameObject& a = world.scene->CreateObject("Act");
  a.AddComponent<Activator>().target = &late;
  world.Frames(1);  // Activator starts and activates Late in its Update
  auto got = Take();
  // Late becomes live in the middle of the updates, yet gets neither Start nor Update in that
  // frame; Start waits for the next one.
  EXPECT_EQ(got, (std::vector<std::string>{"Late.Awake", "Late.OnEnable"}));
  world.Frames(1);
  got = Take();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0], "Late.Start");
}

TEST_F(LifecycleTest, ParentDeactivationReachesChildrenAndDestroyCallsOnDestroy) {
  GameObject& p = world.scene->CreateObject("P");
  GameObject& c = world.scene->CreateObject("C", &p);
  Add(p);
  Add(c);
  Take();
  p.SetActive(false);
  auto got = Take();
  // Searching for each entry leaves the order between parent and child open.
  EXPECT_NE(std::find(got.begin(), got.end(), "C.OnDisable"), got.end());
  EXPECT_NE(std::find(got.begin(), got.end(), "P.OnDisable"), got.end());
  p.SetActive(true);
  Take();
  Ref<GameObject> childRef(&c);
  world.scene->Destroy(p);
  // No frame has run since Destroy, so the child's OnDestroy must have been called within it, and
  // the reference must already read as empty.
  got = Take();
  EXPECT_NE(std::find(got.begin(), got.end(), "C.OnDestroy"), got.end());
  EXPECT_FALSE(childRef);
  world.Frames(1);
  EXPECT_TRUE(Take().empty());
}

TEST_F(LifecycleTest, ApplicationPauseReachesLiveComponentsOnly) {
  GameObject& a = world.scene->CreateObject("A");
  GameObject& b = world.scene->CreateObject("B");
  Add(a);
  Add(b);
  b.SetActive(false);
  // Drops the setup hooks, including B's OnDisable, so that only the pause messages remain.
  Take();
  world.scene->SendApplicationPause(true);
  world.scene->SendApplicationPause(false);
  EXPECT_EQ(Take(), (std::vector<std::string>{"A.Pause", "A.Resume"}));
}

TEST_F(LifecycleTest, PathsAndFindBySiblingOrder) {
  GameObject& canvas = world.scene->CreateObject("Canvas");
  GameObject& home = world.scene->CreateObject("Home", &canvas);
  GameObject& play = world.scene->CreateObject("Play", &home);
  world.scene->CreateObject("Shop", &canvas);
  EXPECT_EQ(play.Path(), "/Canvas/Home/Play");
  EXPECT_EQ(world.scene->FindObject("/Canvas/Home/Play"), &play);
  // From Play, the two parent steps lead to Home and then Canvas, whose child Shop is found by
  // name.
  EXPECT_EQ(play.Find("../../Shop")->name(), "Shop");
  EXPECT_EQ(home.Find("."), &home);
  EXPECT_EQ(home.Find("Nope"), nullptr);
  home.transform().SetSiblingIndex(5);
  // Canvas has two children, so the index 5 is clamped to the last position, 1.
  EXPECT_EQ(home.transform().GetSiblingIndex(), 1);
  home.transform().SetSiblingIndex(0);
  EXPECT_EQ(canvas.transform().GetChild(0), &home.transform());
  home.SetActive(false);
  // Hiding Home takes Play off the list as well, although Play's own flag was not changed.
  EXPECT_EQ(world.scene->ActivePaths(), (std::vector<std::string>{"/Canvas", "/Canvas/Shop"}));
}

}  // namespace
}  // namespace upward::test
