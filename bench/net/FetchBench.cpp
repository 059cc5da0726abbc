// What a frame's fetch poll costs while eight https connections open at once to a loopback
// server with a certificate of its own: every poll of a round is timed, and the round ends when
// all eight replies are in. The CA file holds the system's bundle (when there is one) ahead of
// the server's certificate, so loading it costs what loading the real one costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "LoopbackTlsServer.h"
#include "platform/DataFolder.h"
#include "platform/net/FetchService.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int CONNECTIONS = 8;
constexpr const char* SYSTEM_BUNDLE = "/etc/ssl/certs/ca-certificates.crt";

double Millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * (values.size() - 1) + 0.5));
  return values[at];
}

void BM_FramePollWhileEightHttpsConnectionsOpen(benchmark::State& state) {
  upward::test::LoopbackTlsServer server(
      "hello", std::filesystem::exists(SYSTEM_BUNDLE) ? SYSTEM_BUNDLE : "");
  upward::DataFolder data(std::filesystem::temp_directory_path().string());
  upward::FetchOptions options;
  options.caFile = server.caFile();
  std::vector<double> polls;
  std::vector<double> rounds;
  int failures = 0;
  for (auto _ : state) {
    // A fresh service each round, as the game has one per launch: nothing is reused.
    upward::FetchService fetch(data, options);
    const auto started = Clock::now();
    std::vector<std::shared_ptr<upward::FetchOperation>> operations;
    for (int i = 0; i < CONNECTIONS; ++i) operations.push_back(fetch.Get(server.Url("/x")));
    for (;;) {
      const auto before = Clock::now();
      fetch.Pump();
      polls.push_back(Millis(Clock::now() - before));
      if (std::all_of(operations.begin(), operations.end(),
                      [](const auto& o) { return o->IsDone(); }))
        break;
      // The rest of a frame: the poll runs once a frame, not in a busy loop.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    rounds.push_back(Millis(Clock::now() - started));
    for (const auto& o : operations) failures += o->Result().ok() ? 0 : 1;
  }
  state.counters["poll_p50_ms"] = Percentile(polls, 0.50);
  state.counters["poll_p99_ms"] = Percentile(polls, 0.99);
  state.counters["poll_max_ms"] = Percentile(polls, 1.0);
  state.counters["polls"] = static_cast<double>(polls.size());
  state.counters["all_eight_ms"] = Percentile(rounds, 0.5);
  state.counters["failed"] = failures;
}
BENCHMARK(BM_FramePollWhileEightHttpsConnectionsOpen)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
