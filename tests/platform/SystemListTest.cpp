/*
 * Checks that a system's component list is walked in hierarchy order, parents before children and
 * siblings by index, whatever order components went live in. A probe system adds and removes
 * components as the scene reports them and returns the visited names as one string. Each case
 * builds a fresh six-object tree with its components disabled, changes it, then compares that
 * string.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/ComponentList.h"
#include "platform/EngineSystem.h"
#include "platform/GameObject.h"
#include "support/TestScene.h"

namespace upward::test {
namespace {

// A component a probe system lists; visiting it may run an action (to change the list mid-walk).
class Marked : public Component {
 public:
  std::function<void()> onVisit;
};

// A system that keeps the Marked components it is offered, as the engine's systems do.
class ProbeSystem : public EngineSystem {
 public:
  void ComponentEnabled(Component& c) override {
    // Components of other types are ignored. The list takes the component both as its base and as
    // the type that walks hand out.
    if (auto* m = dynamic_cast<Marked*>(&c)) list.Add(c, *m);
  }
  // Passes on whatever it is given without a type check, so Remove has to accept a component that
  // was never added.
  void ComponentDisabled(Component& c) override { list.Remove(c); }
  // Names of the listed objects in the order a walk visits them.
  std::string Walk() {
    std::string out;
    list.ForEach([&](Marked& m) {
      if (!out.empty()) out += ' ';
      out += m.gameObject().name();
      // Runs after the name is recorded, so an object that changes the list during its own visit
      // still appears in the output.
      if (m.onVisit) m.onVisit();
    });
    return out;
  }
  ComponentList<Marked> list;
};

struct Tree {
  TestWorld world;
  ProbeSystem* probe = nullptr;
  GameObject* root = nullptr;
  GameObject* a = nullptr;
  GameObject* a1 = nullptr;
  GameObject* a2 = nullptr;
  GameObject* b = nullptr;
  GameObject* b1 = nullptr;
  Marked* m[6] = {};

  // root(a(a1, a2), b(b1)), each with a Marked, every one disabled until a case enables it.
  explicit Tree(bool systemFirst = true) {
    // Added before any object exists, the system hears of each component as it goes live.
    // Otherwise probe stays null and the test must add its own system.
    if (systemFirst) probe = &world.scene->AddSystem(std::make_unique<ProbeSystem>());
    root = &world.scene->CreateObject("root");
    a = &world.scene->CreateObject("a", root);
    a1 = &world.scene->CreateObject("a1", a);
    a2 = &world.scene->CreateObject("a2", a);
    b = &world.scene->CreateObject("b", root);
    b1 = &world.scene->CreateObject("b1", b);
    // This order fixes the indexes the cases use: 0 root, 1 a, 2 a1, 3 a2, 4 b, 5 b1.
    GameObject* all[6] = {root, a, a1, a2, b, b1};
    for (int i = 0; i < 6; ++i) {
      m[i] = &all[i]->AddComponent<Marked>();
      m[i]->SetEnabled(false);
    }
  }
};

struct OrderCase {
  const char* name;
  std::function<void(Tree&)> act;
  const char* expected;
};

TEST(SystemList, ReadsInHierarchyOrderWhateverOrderComponentsGoLiveIn) {
  const OrderCase cases[] = {
      {"enabled last to first",
       [](Tree& t) {
         for (int i = 5; i >= 0; --i) t.m[i]->SetEnabled(true);
       },
       "root a a1 a2 b b1"},
      {"enabled out of order",
       [](Tree& t) {
         // Goes live as a2, root, b1, a1, b, a, which matches neither the hierarchy order nor its
         // reverse.
         for (int i : {3, 0, 5, 2, 4, 1}) t.m[i]->SetEnabled(true);
       },
       "root a a1 a2 b b1"},
      {"a disabled, a hidden object takes its children out",
       [](Tree& t) {
         for (Marked* x : t.m) x->SetEnabled(true);
         // Disabling root's component removes only root, since its object stays active. Hiding
         // object a removes a, a1 and a2 together, leaving b and b1.
         t.m[0]->SetEnabled(false);
         t.a->SetActive(false);
       },
       "b b1"},
      {"hidden and shown again",
       [](Tree& t) {
         for (Marked* x : t.m) x->SetEnabled(true);
         t.a->SetActive(false);
         t.a->SetActive(true);
       },
       "root a a1 a2 b b1"},
      {"a sibling moved first",
       [](Tree& t) {
         for (Marked* x : t.m) x->SetEnabled(true);
         t.a2->transform().SetSiblingIndex(0);
       },
       "root a a2 a1 b b1"},
      {"a subtree moved under another parent",
       [](Tree& t) {
         for (Marked* x : t.m) x->SetEnabled(true);
         // b brings b1 along. The walk finishes everything below a1 before its sibling a2, so a2
         // now comes last.
         t.b->transform().SetParent(&t.a1->transform());
       },
       "root a a1 b b1 a2"},
      {"an object destroyed",
       [](Tree& t) {
         for (Marked* x : t.m) x->SetEnabled(true);
         t.world.scene->Destroy(*t.a);
       },
       "root b b1"},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    Tree t;
    c.act(t);
    EXPECT_EQ(t.probe->Walk(), c.expected);
    // Names are separated by single spaces, so their number is the spaces plus one: "b b1" has one
    // space and two names. This holds because no case expects an empty list.
    const std::string expected = c.expected;
    EXPECT_EQ(t.probe->list.size(),
              static_cast<size_t>(std::count(expected.begin(), expected.end(), ' ') + 1));
  }
}

TEST(SystemList, ASystemAddedLaterIsGivenWhatIsAlreadyLive) {
  Tree t(/*systemFirst=*/false);
  // Enabled as b, a, a1 while no system is listening, yet the late system must still read them in
  // hierarchy order.
  for (int i : {4, 1, 2}) t.m[i]->SetEnabled(true);
  auto& probe = t.world.scene->AddSystem(std::make_unique<ProbeSystem>());
  EXPECT_EQ(probe.Walk(), "a a1 b");
}

TEST(SystemList, ChangesDuringAWalkTakeEffectFromTheNextWalk) {
  Tree t;
  // The list starts as root, a, a2, so the change made while visiting a affects one entry still
  // ahead and adds a new one.
  for (int i : {0, 1, 3}) t.m[i]->SetEnabled(true);
  // Visiting a: takes a2 out (not visited again) and brings b in (visited from the next walk).
  t.m[1]->onVisit = [&] {
    t.m[3]->SetEnabled(false);
    t.m[4]->SetEnabled(true);
  };
  EXPECT_EQ(t.probe->Walk(), "root a");
  // Cleared so that the second walk shows the result of the first change without repeating it.
  t.m[1]->onVisit = nullptr;
  EXPECT_EQ(t.probe->Walk(), "root a b");
  EXPECT_EQ(t.probe->list.size(), 3u);
}

}  // namespace
}  // namespace upward::test
