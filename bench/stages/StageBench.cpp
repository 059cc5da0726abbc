// The stages' speed: every recording replayed through the real game, headless, on one core; and
// the model search that finds them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "StageProof.h"
#include "app/StageTest.h"
#include "platform/InputScript.h"

namespace {

using namespace upward;
using namespace upward::stagegen;

std::string Data() {
  const char* env = std::getenv("UPWARD_DATA_DIR");
  return env != nullptr ? env : UPWARD_BENCH_DATA_DIR;
}

// All 800 recordings (200 stages at four phases), each on a freshly built game, as the replay
// test runs them; msPerRecording is what one replay costs on one core.
void BM_ReplayAllRecordings(benchmark::State& state) {
  const std::string data = Data();
  std::vector<std::vector<double>> taps;
  for (int n = 1; n <= STAGE_COUNT; ++n)
    for (int k = 0; k < PHASES; ++k) {
      const auto text = ReadText(data + "/" + RecordingPathOf(n, k));
      taps.push_back(text ? JumpTapsOf(ParseInputScript(*text).events) : std::vector<double>{});
    }
  int cleared = 0;
  double wall = 0.0, cpu = 0.0;
  for (auto _ : state) {
    cleared = 0;
    const auto wallStart = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    for (int n = 1; n <= STAGE_COUNT; ++n)
      for (int k = 0; k < PHASES; ++k) {
        StageTestConfig config;
        config.dataDir = data;
        config.stage = n;
        config.phase = k;
        config.taps = taps[static_cast<size_t>((n - 1) * PHASES + k)];
        cleared += RunStageTest(config).cleared ? 1 : 0;
      }
    cpu += static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  }
  const int recordings = STAGE_COUNT * PHASES;
  const double replays = static_cast<double>(recordings) * static_cast<double>(state.iterations());
  state.counters["cleared"] = cleared;
  // Milliseconds per replay: of the process's processor time, and of the clock on the wall
  // (which a loaded machine stretches).
  state.counters["msPerRecordingCpu"] = 1000.0 * cpu / replays;
  state.counters["msPerRecordingWall"] = 1000.0 * wall / replays;
  if (cleared != recordings) state.SkipWithError("a recording did not clear its stage");
}
BENCHMARK(BM_ReplayAllRecordings)->Unit(benchmark::kSecond)->Iterations(1);

// The model's search for one late stage's route at the slack it was recorded with.
void BM_SearchLateStage(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const StageDesign design = DesignStage(n);
  const std::optional<Timeline> timeline =
      SampleTimeline(Data(), n, 0, CharacterShape{}, 450, nullptr, nullptr);
  if (!timeline) {
    state.SkipWithError("the stage cannot be sampled");
    return;
  }
  const StageModel model(design, *timeline, CharacterShape{}, PlaySetup{}, {2.0f / 30.0f, 0.05f});
  for (auto _ : state) benchmark::DoNotOptimize(model.Search(450, 4000));
}
BENCHMARK(BM_SearchLateStage)->Arg(150)->Arg(199)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
