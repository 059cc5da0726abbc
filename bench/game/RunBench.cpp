// One minute of play headless on a fixture stage, after the real start-up, with where the time
// goes: components, physics, tasks, animation.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "app/GameApp.h"
#include "platform/Clock.h"
#include "platform/Engine.h"
#include "platform/InputScript.h"
#include "platform/Scene.h"
#include "screens/UIManager.h"
#include "screens/uiHomeScreen.h"
#include "world/GameManager.h"
#include "world/StageController.h"

namespace fs = std::filesystem;

namespace upward {
namespace {

// The build's data folder with the stage templates replaced by the bench's fixture.
fs::path MakeData(const fs::path& dir) {
  const fs::path real = UPWARD_DATA_DIR_DEFAULT;
  fs::create_directories(dir / "Prefabs");
  for (const auto& e : fs::directory_iterator(real))
    if (e.path().filename() != "Prefabs")
      fs::create_directory_symlink(e.path(), dir / e.path().filename());
  for (const auto& e : fs::directory_iterator(real / "Prefabs"))
    if (e.path().filename() != "Stages")
      fs::create_directory_symlink(e.path(), dir / "Prefabs" / e.path().filename());
  // The one fixture stage in every slot: a minute of play reaches about 40, and the start needs
  // all 200.
  fs::create_directories(dir / "Prefabs" / "Stages");
  const fs::path stage = fs::path(UPWARD_BENCH_FIXTURES) / "Stages" / "Stage1.json";
  for (int i = 1; i <= 200; ++i)
    fs::create_symlink(stage, dir / "Prefabs" / "Stages" / ("Stage" + std::to_string(i) + ".json"));
  return dir;
}

void BM_OneMinuteOfPlay(benchmark::State& state) {
  const fs::path root =
      fs::temp_directory_path() / ("upward-bench-" + std::to_string(std::random_device{}()));
  MakeData(root / "data");
  fs::create_directories(root / "prefs");
  Engine::PhaseTimes times;
  double cleared = 0;
  double steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    GameConfig config;
    config.dataDir = (root / "data").string();
    config.prefDir = (root / "prefs").string();
    config.draw = false;
    config.seed = 1;
    // Taps every quarter second for the whole minute after the start.
    for (double t = 8.0; t < 70.0; t += 0.25) {
      ScriptEvent ev;
      ev.time = t;
      ev.x = 0.5f;
      ev.y = 0.4f;
      config.script.push_back(ev);
    }
    GameApp app(config);
    std::string error;
    if (!app.Build(&error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    while (!UIManager::Instance()->startUpDone && app.clock().Now() < 8.0) app.Frame();
    app.RunFor(8.0 - app.clock().Now());
    UIManager::Instance()->GetUIHomeScreen()->GoToGameplay();
    app.engine().EnableProfiling(true);
    state.ResumeTiming();
    app.RunFor(60.0);
    state.PauseTiming();
    times = app.engine().phaseTimes();
    cleared = GameManager::Instance()->GetStageSystem()->stageCount();
    steps = static_cast<double>(app.scene().time().physicsStepCount);
    state.ResumeTiming();
  }
  state.counters["components_ms"] = times.components * 1000;
  state.counters["physics_ms"] = times.physics * 1000;
  state.counters["tasks_ms"] = times.tasks * 1000;
  state.counters["animation_ms"] = times.animation * 1000;
  state.counters["input_ms"] = times.input * 1000;
  state.counters["draw_ms"] = times.draw * 1000;
  state.counters["stages_cleared"] = cleared;
  state.counters["physics_steps"] = steps;
  fs::remove_all(root);
}
BENCHMARK(BM_OneMinuteOfPlay)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace upward

BENCHMARK_MAIN();
