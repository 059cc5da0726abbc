// The stages' speed: every recording replayed through the real game, headless, on one core; and
// the model search that finds them.
#include <benchmark/benchmark.h>

#include <cstdlib>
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
  for (int n = 1; n <= kStageCount; ++n)
    for (int k = 0; k < kPhases; ++k) {
      const auto text = ReadText(data + "/" + RecordingPathOf(n, k));
      taps.push_back(text ? JumpTapsOf(ParseInputScript(*text).events) : std::vector<double>{});
    }
  int cleared = 0;
  for (auto _ : state) {
    cleared = 0;
    for (int n = 1; n <= kStageCount; ++n)
      for (int k = 0; k < kPhases; ++k) {
        StageTestConfig config;
        config.dataDir = data;
        config.stage = n;
        config.phase = k;
        config.taps = taps[static_cast<size_t>((n - 1) * kPhases + k)];
        cleared += RunStageTest(config).cleared ? 1 : 0;
      }
  }
  const int recordings = kStageCount * kPhases;
  state.counters["cleared"] = cleared;
  // Seconds per (recordings / 1000) replays: milliseconds per replay.
  state.counters["msPerRecording"] =
      benchmark::Counter(recordings / 1000.0, benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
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
