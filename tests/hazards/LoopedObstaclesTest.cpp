// Gates and sliders, whose animation loops drive them, built as a stage holds them: their
// templates with the timing a stage writes, run through the real engine on the simulated clock.
#include <gtest/gtest.h>

#include <string>

#include "hazards/HazardWorld.h"
#include "platform/render/SpriteRenderer.h"

namespace upward::test {
namespace {

// A stretch of frames in which a gate's collider and picture hold still.
struct GateSpan {
  int first;
  int last;
  bool deadly;
  int picture;  // 0 off, 1 warning, 2 deadly
};

struct GateCase {
  const char* what;
  const char* use;
  std::vector<GateSpan> timeline;
};

// Times fall between frames of 1/30 s, so that rounding decides no frame: frame n shows the loop
// (n - 1) / 30 s in, as the engine's first frame takes no time.
TEST(GateTest, IsDeadlyInItsDeadlyPartOnlyAndWarnsBeforeIt) {
  const GateCase cases[] = {
      {"deadly from 1.01 s to 1.51 s of a 2.02 s loop, the warning from 0.61 s",
       R"({"template": "Prefabs/Property/Gate", "overrides": {".": {
           "BoxCollider2D": {"enabled": false, "size": [1.2, 0.16]},
           "Animator": {"controller": {"clips": {"Cycle": {"length": 2.02,
             "curves": [{"property": "spriteFrame", "interpolation": "step", "keys": [
               {"time": 0, "value": 0}, {"time": 0.61, "value": 1}, {"time": 1.01, "value": 2},
               {"time": 1.51, "value": 0}]}],
             "events": [{"time": 0, "operation": "BoxTriggerEnabler", "arg": false},
               {"time": 1.01, "operation": "BoxTriggerEnabler", "arg": true},
               {"time": 1.51, "operation": "BoxTriggerEnabler", "arg": false}]}}}}}}})",
       {{1, 19, false, 0}, {20, 31, false, 1}, {32, 46, true, 2}, {47, 79, false, 0},
        {80, 91, false, 1}, {92, 106, true, 2}, {107, 110, false, 0}}},
      {"deadly across the loop's end: from 1.51 s to 0.51 s of the next, the warning from 1.11 s",
       R"({"template": "Prefabs/Property/Gate", "overrides": {".": {
           "BoxCollider2D": {"enabled": true},
           "Animator": {"controller": {"clips": {"Cycle": {"length": 2.02,
             "curves": [{"property": "spriteFrame", "interpolation": "step", "keys": [
               {"time": 0, "value": 2}, {"time": 0.51, "value": 0}, {"time": 1.11, "value": 1},
               {"time": 1.51, "value": 2}]}],
             "events": [{"time": 0, "operation": "BoxTriggerEnabler", "arg": true},
               {"time": 0.51, "operation": "BoxTriggerEnabler", "arg": false},
               {"time": 1.51, "operation": "BoxTriggerEnabler", "arg": true}]}}}}}}})",
       {{1, 16, true, 2}, {17, 34, false, 0}, {35, 46, false, 1}, {47, 76, true, 2},
        {77, 80, false, 0}}},
  };
  for (const GateCase& c : cases) {
    SCOPED_TRACE(c.what);
    HazardWorld w;
    GameObject* gate = w.SpawnText("Prefabs/Stages/Gate", c.use, {0.0f, 6.0f});
    ASSERT_NE(gate, nullptr);
    auto* box = gate->GetComponent<BoxCollider2D>();
    auto* sprite = gate->GetComponent<SpriteRenderer>();
    int frame = 0;
    for (const GateSpan& span : c.timeline) {
      ASSERT_EQ(span.first, frame + 1) << "the timeline leaves out frames";
      while (frame < span.last) {
        w.Frames(1);
        ++frame;
        EXPECT_EQ(box->enabled(), span.deadly) << "frame " << frame;
        EXPECT_EQ(sprite->frame, span.picture) << "frame " << frame;
      }
    }
  }
}

struct SliderPoint {
  int frame;
  float x;
};

// Held at -1 until 0.51 s, across to 1 by 1.51 s, held until 2.01 s, back by the loop's end at
// 3.01 s, and round again.
TEST(SliderTest, RunsItsLoopAcrossTheColumnAndBack) {
  HazardWorld w;
  GameObject* slider = w.SpawnText("Prefabs/Stages/Slider", R"({
      "template": "Prefabs/Property/Slider", "position": [-1, 6], "overrides": {".": {
        "Animator": {"controller": {"clips": {"Run": {"length": 3.01, "curves": [
          {"property": "position", "keys": [{"time": 0, "value": [-1, 6]},
            {"time": 0.51, "value": [-1, 6]}, {"time": 1.51, "value": [1, 6]},
            {"time": 2.01, "value": [1, 6]}, {"time": 3.01, "value": [-1, 6]}]}]}}}}}}})",
                                   {-1.0f, 6.0f});
  ASSERT_NE(slider, nullptr);
  const SliderPoint points[] = {{10, -1.0f},  {31, -0.02f},     {50, 1.0f},
                                {80, -0.2467f}, {100, -1.0f}, {121, -0.04f}};
  int frame = 0;
  for (const SliderPoint& p : points) {
    w.Frames(p.frame - frame);
    frame = p.frame;
    EXPECT_NEAR(slider->transform().position().x, p.x, 1e-3) << "frame " << frame;
    EXPECT_NEAR(slider->transform().position().y, 6.0f, 1e-4) << "frame " << frame;
  }
}

}  // namespace
}  // namespace upward::test
