// Cost of one set and one get on a real store file, as the game makes them between frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/store/SqliteStore.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed afterwards.
class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern = (fs::temp_directory_path() / "upward-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~BenchFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  std::string str() const { return path_.string(); }

 private:
  fs::path path_;
};

// The game's own keys, so the table holds what it holds in play.
const std::vector<std::string>& Keys() {
  static const std::vector<std::string> keys = {
      "Coin", "BestScore", "Stage",     "CharacterDefault", "c1", "c2", "c3",
      "c4",   "Mute",      "SAVEDLANG", "ALREADYSAVEDLANG"};
  return keys;
}

// Times each call on its own, so the median is of single calls, not of batches.
template <class Call>
void TimeCalls(benchmark::State& state, Call call) {
  std::vector<double> micros;
  micros.reserve(1 << 16);
  int i = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    call(i++);
    const auto end = std::chrono::steady_clock::now();
    if (micros.size() < micros.capacity()) {
      micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
  }
  std::sort(micros.begin(), micros.end());
  if (!micros.empty()) {
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    state.counters["max_us"] = micros.back();
  }
}

void BM_SetInt(benchmark::State& state) {
  BenchFolder folder;
  auto store = upward::SqliteStore::Open(folder.str());
  if (!store->IsPersistent()) state.SkipWithError("store is not on disk");
  for (const auto& key : Keys()) store->SetInt(key, 0);
  const auto& keys = Keys();
  TimeCalls(state, [&](int i) { store->SetInt(keys[static_cast<size_t>(i) % keys.size()], i); });
}
BENCHMARK(BM_SetInt)->Unit(benchmark::kMicrosecond);

void BM_GetInt(benchmark::State& state) {
  BenchFolder folder;
  auto store = upward::SqliteStore::Open(folder.str());
  if (!store->IsPersistent()) state.SkipWithError("store is not on disk");
  for (const auto& key : Keys()) store->SetInt(key, 5);
  const auto& keys = Keys();
  int sum = 0;
  TimeCalls(state,
            [&](int i) { sum += store->GetInt(keys[static_cast<size_t>(i) % keys.size()], 0); });
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_GetInt)->Unit(benchmark::kMicrosecond);

void BM_SetString(benchmark::State& state) {
  BenchFolder folder;
  auto store = upward::SqliteStore::Open(folder.str());
  if (!store->IsPersistent()) state.SkipWithError("store is not on disk");
  const std::string list(4096, 'j');
  TimeCalls(state, [&](int i) { store->SetString(i % 2 == 0 ? "cpvideo" : "cpvideo2", list); });
}
BENCHMARK(BM_SetString)->Unit(benchmark::kMicrosecond);

// Opening a store that holds the game's keys, as every launch does: the checks, the switch to
// WAL and the one write that proves the file takes writes.
void BM_Open(benchmark::State& state) {
  BenchFolder folder;
  {
    auto store = upward::SqliteStore::Open(folder.str());
    for (const auto& key : Keys()) store->SetInt(key, 3);
  }
  TimeCalls(state, [&](int) {
    auto store = upward::SqliteStore::Open(folder.str());
    if (!store->CanSave()) std::abort();
  });
}
BENCHMARK(BM_Open)->Unit(benchmark::kMicrosecond);

// A set while the file refuses writes (its -shm is a folder): each set tries the file again.
void BM_SetIntReadOnly(benchmark::State& state) {
  BenchFolder folder;
  upward::SqliteStore::Open(folder.str())->SetInt("Coin", 1);
  fs::create_directory(fs::path(folder.str()) / "prefs.sqlite-shm");
  auto store = upward::SqliteStore::Open(folder.str());
  if (store->CanSave()) state.SkipWithError("the store can still be written");
  TimeCalls(state, [&](int i) { store->SetInt("Coin", i); });
}
BENCHMARK(BM_SetIntReadOnly)->Unit(benchmark::kMicrosecond);

// The synced checkpoint after one set, as at the first launch, at app pause and at a run's end.
void BM_SetThenSave(benchmark::State& state) {
  BenchFolder folder;
  auto store = upward::SqliteStore::Open(folder.str());
  if (!store->IsPersistent()) state.SkipWithError("store is not on disk");
  TimeCalls(state, [&](int i) {
    store->SetInt("ALREADYSAVEDLANG", i);
    store->Save();
  });
}
BENCHMARK(BM_SetThenSave)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
