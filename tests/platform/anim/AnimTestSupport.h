#pragma once
// A scene with the animation system, objects built from template text, and components that
// record what animation did to them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/DataFolder.h"
#include "platform/Template.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/anim/AnimationTargets.h"
#include "platform/anim/Animator.h"
#include "support/TestScene.h"

namespace upward::test {

// Receives clip events and writes down the frame each came in.
class EventProbe : public Component {
 public:
  struct Hit {
    std::uint64_t frame;
    std::string what;
    bool operator==(const Hit&) const = default;
  };
  std::vector<Hit> hits;
  void Ping() { Record("Ping"); }
  void Mark(int n) { Record("Mark" + std::to_string(n)); }
  void BoxTriggerEnabler(bool act) { Record(act ? "On" : "Off"); }
  void HideSelf() {
    Record("Hide");
    gameObject().SetActive(false);
  }

 private:
  void Record(std::string what) { hits.push_back({scene().time().frameCount, std::move(what)}); }
};

// Stands in for a drawing component: takes sprite frames and colours.
class SpriteSink : public Component, public SpriteFrameTarget, public ColorTarget {
 public:
  int frame = -1;
  Color color{};
  void SetSpriteFrame(int f) override { frame = f; }
  void SetAnimatedColor(Color c) override { color = c; }
};

// A plain component for enabled keys.
class Hitbox : public Component {};

struct AnimFixture : ::testing::Test {
  AnimFixture() : data(dir.str()), library(data, world.registry) {
    // 32 frames a second: frame times are exact binary fractions, so a time on a frame
    // boundary is tested as such.
    world.scene->time().targetFrameRate = 32;
    world.scene->AddSystem(std::make_unique<AnimationSystem>());
    world.registry.Register<EventProbe>("EventProbe")
        .Operation("Ping", &EventProbe::Ping)
        .Operation("Mark", &EventProbe::Mark)
        .Operation("BoxTriggerEnabler", &EventProbe::BoxTriggerEnabler)
        .Operation("HideSelf", &EventProbe::HideSelf);
    world.registry.Register<SpriteSink>("SpriteSink");
    world.registry.Register<Hitbox>("Hitbox");
  }

  // Builds an object with an Animator (the given controller) and an EventProbe, with the given
  // children (template JSON array), at the scene root.
  GameObject& Build(const std::string& controller, const std::string& children = "[]",
                    const std::string& moreComponents = "") {
    const std::string text =
        R"({ "name": "Anim", "components": [ { "type": "Animator", "controller": )" + controller +
        R"( }, { "type": "EventProbe" } )" + moreComponents + R"( ], "children": )" + children +
        "}";
    std::string error;
    const Template* t = library.LoadFromText("Test/T" + std::to_string(++built), text, &error);
    EXPECT_NE(t, nullptr) << error;
    if (t == nullptr) std::abort();
    GameObject* o = library.Instantiate(*t, *world.scene, nullptr, &error);
    EXPECT_NE(o, nullptr) << error;
    if (o == nullptr) std::abort();
    return *o;
  }
  // The load error of a template whose Animator has the given controller.
  std::string LoadError(const std::string& controller) {
    const std::string text =
        R"({ "name": "Bad", "components": [ { "type": "Animator", "controller": )" + controller +
        " } ] }";
    std::string error;
    EXPECT_EQ(library.LoadFromText("Test/Bad" + std::to_string(++built), text, &error), nullptr);
    return error;
  }

  TestWorld world;
  TempDir dir;
  DataFolder data;
  TemplateLibrary library;
  int built = 0;
};

}  // namespace upward::test
