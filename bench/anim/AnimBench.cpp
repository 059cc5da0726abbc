// Cost of one frame's animation pass over many animators, each with a looping clip that keys
// position, a child's activation and a sprite frame and fires one event a loop.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/ComponentRegistry.h"
#include "platform/PlatformComponents.h"
#include "platform/Scene.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/anim/Animator.h"

namespace {

using namespace upward;

class Receiver : public Component, public SpriteFrameTarget {
 public:
  int frame = 0;
  int pings = 0;
  void SetSpriteFrame(int f) override { frame = f; }
  void Ping() { ++pings; }
};

// Velocity starts at 0 and the benchmark does not change it, so the test "less than 0" fails and
// each animator stays in Move, playing Loop. At 1/30 s a frame the half-second loop takes about 15
// frames, with Light going off and the sprite frame going to 1 halfway through.
const char* CONTROLLER = R"({
  "parameters": { "Velocity": 0.0 },
  "clips": { "Loop": { "length": 0.5, "loop": true,
    "curves": [
      { "property": "position", "keys": [ { "time": 0, "value": [0, 0] }, { "time": 0.5, "value": [0, 1] } ] },
      { "path": "Light", "property": "active", "keys": [ { "time": 0, "value": true }, { "time": 0.25, "value": false } ] },
      { "property": "spriteFrame", "keys": [ { "time": 0, "value": 0 }, { "time": 0.25, "value": 1 } ] } ],
    "events": [ { "time": 0.1, "operation": "Ping" } ] },
    "Rest": { "length": 1, "loop": true } },
  "states": [ { "name": "Move", "clip": "Loop", "transitions": [
                { "to": "Rest", "conditions": [ { "parameter": "Velocity", "mode": "Less", "threshold": 0 } ] } ] },
              { "name": "Rest", "clip": "Rest" } ] })";

// All building and parsing happens before the timed loop, so only Animate is measured.
void BM_AnimateFrame(benchmark::State& state) {
  ComponentRegistry registry;
  RegisterPlatformComponents(registry);
  registry.Register<Receiver>("Receiver").Operation("Ping", &Receiver::Ping);
  Scene scene(registry);
  auto& system = scene.AddSystem(std::make_unique<AnimationSystem>());
  const auto description = nlohmann::json::parse(CONTROLLER);
  for (int i = 0; i < state.range(0); ++i) {
    GameObject& o = scene.CreateObject("A" + std::to_string(i));
    // The name has to match the "Light" path in the clip, which addresses this child.
    scene.CreateObject("Light", &o);
    o.AddComponent(registry.Create("Receiver"));
    auto& anim = o.AddComponent<Animator>();
    // SetController returns an error text, empty on success. A rejected controller stops the run,
    // as timing animators without a clip would give a meaningless figure.
    if (!anim.SetController(description).empty()) std::abort();
  }
  for (auto _ : state) system.Animate(scene, 1.0f / 30.0f);
  // Counting animators rather than frames lets the 50 and 500 runs be compared by cost per
  // animator.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnimateFrame)->Arg(50)->Arg(500);

}  // namespace

BENCHMARK_MAIN();
