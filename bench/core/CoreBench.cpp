// Speed of the engine core: one frame with many components, resuming many tasks, instantiating.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/ComponentRegistry.h"
#include "platform/DataFolder.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/Task.h"
#include "platform/Template.h"

namespace upward {
namespace {

struct Empty : Component {
  void Update() override {}
};

// One frame of the loop (without a physics step) with 1,000 live components.
void BM_FrameWith1000Components(benchmark::State& state) {
  ComponentRegistry registry;
  Scene scene(registry);
  scene.time().targetFrameRate = 1000;  // short frames: no physics step in most
  scene.time().fixedDeltaTime = 1.0;
  SimulatedClock clock;
  Engine engine(scene, clock);
  for (int i = 0; i < 1000; ++i) scene.CreateObject("O" + std::to_string(i)).AddComponent<Empty>();
  engine.RunFrame();
  for (auto _ : state) engine.RunFrame();
}
BENCHMARK(BM_FrameWith1000Components)->Unit(benchmark::kMicrosecond);

struct Looper : Component {
  Task Loop() {
    for (;;) co_await NextFrame{};
  }
};

// Resuming 10,000 tasks that each wait one frame.
void BM_Resume10000Tasks(benchmark::State& state) {
  ComponentRegistry registry;
  Scene scene(registry);
  SimulatedClock clock;
  Engine engine(scene, clock);
  auto& owner = scene.CreateObject("Owner").AddComponent<Looper>();
  for (int i = 0; i < 10000; ++i) owner.StartTask(owner.Loop());
  for (auto _ : state) {
    ++scene.time().frameCount;
    scene.tasks().ResumeFrameWaits();
  }
}
BENCHMARK(BM_Resume10000Tasks)->Unit(benchmark::kMicrosecond);

struct Part : Component {
  int value = 0;
  Ref<GameObject> link;
};

// Instantiating a 50-object template with a component and a reference on each object.
void BM_Instantiate50Objects(benchmark::State& state) {
  ComponentRegistry registry;
  registry.Register<Part>("Part").Field("value", &Part::value).Field("link", &Part::link);
  Scene scene(registry);
  DataFolder data(".");
  TemplateLibrary library(data, registry);
  std::string json = R"({"name": "Root", "children": [)";
  for (int i = 0; i < 49; ++i) {
    if (i > 0) json += ",";
    json +=
        R"({"name": "C)" + std::to_string(i) +
        R"(", "position": [1, 2], "components": [{"type": "Part", "value": 3, "link": "../C0"}]})";
  }
  json += "]}";
  std::string error;
  const Template* t = library.LoadFromText("Bench/Fifty", json, &error);
  if (t == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  GameObject& parent = scene.CreateObject("Parent");
  for (auto _ : state) {
    GameObject* o = library.Instantiate(*t, scene, &parent);
    benchmark::DoNotOptimize(o);
    state.PauseTiming();
    scene.Destroy(*o);
    scene.CollectGarbage();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Instantiate50Objects)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace upward

BENCHMARK_MAIN();
