#pragma once
// Frame timing as a player feels it: how long each frame's work took and how far apart frames
// were shown. Kept as fixed histograms, so a session of any length costs the same memory.
#include <array>
#include <cstdint>

#include <nlohmann/json.hpp>

namespace upward {

class FrameStats {
 public:
  // The frame budget at 30 frames a second; frames over it are counted. An interval counts as
  // over when it is later than the budget by more than a sleep's wake-up can be, so a frame
  // shown on time at 33.4 ms is not a late one.
  static constexpr double BUDGET_MS = 1000.0 / 30.0;
  static constexpr double INTERVAL_SLACK_MS = 1.0;

  // One frame: its work and the time since the previous frame began, in seconds.
  void Record(double workSeconds, double intervalSeconds);
  // The first frame has no interval.
  void RecordFirst(double workSeconds);

  std::uint64_t frames() const { return frames_; }
  // {"frames", "work": {p50, p95, p99, max, over33}, "interval": {...}}, in milliseconds.
  nlohmann::json ToJson() const;

 private:
  // 0.1 ms bins up to 2 s; longer samples land in the last bin, and max keeps their true size.
  static constexpr int BINS = 20000;
  static constexpr double BIN_MS = 0.1;
  struct Histogram {
    std::array<std::uint32_t, BINS> bins{};
    std::uint64_t count = 0;
    std::uint64_t over = 0;
    double maxMs = 0;
    double overMs = BUDGET_MS;
    void Add(double ms);
    double Percentile(double p) const;
    nlohmann::json ToJson() const;
  };
  Histogram work_;
  Histogram interval_{.overMs = BUDGET_MS + INTERVAL_SLACK_MS};
  std::uint64_t frames_ = 0;
};

}  // namespace upward
