/*
 * Collects frame work and interval times in milliseconds and reports their percentiles as JSON.
 * Record and RecordFirst convert from seconds and feed the histograms, which keep only counts per
 * bin and the largest sample, so percentiles are worked out when asked for.
 */
#include "platform/FrameStats.h"

#include <algorithm>
#include <cmath>

namespace upward {

void FrameStats::Histogram::Add(double ms) {
  if (!std::isfinite(ms) || ms < 0) ms = 0;
  // Capped as a double before the cast, so a huge sample cannot overflow the int: 5000 ms lands in
  // bin 19999.
  const int bin = static_cast<int>(std::min<double>(BINS - 1, ms / BIN_MS));
  ++bins[bin];
  ++count;
  if (ms > overMs) ++over;
  maxMs = std::max(maxMs, ms);
}

double FrameStats::Histogram::Percentile(double p) const {
  if (count == 0) return 0;
  // The smallest bin whose running count reaches p of all samples, reported at its upper edge
  // (never beyond the largest sample).
  const auto wanted = static_cast<std::uint64_t>(std::ceil(p * static_cast<double>(count)));
  std::uint64_t seen = 0;
  for (int i = 0; i < BINS; ++i) {
    seen += bins[i];
    // At least one sample is wanted, or p = 0 would stop at an empty first bin. With 10 samples, p
    // = 0.95 wants ceil(9.5) = 10, the largest.
    if (seen >= std::max<std::uint64_t>(wanted, 1)) return std::min(maxMs, (i + 1) * BIN_MS);
  }
  return maxMs;
}

nlohmann::json FrameStats::Histogram::ToJson() const {
  return {{"p50", Percentile(0.50)},
          {"p95", Percentile(0.95)},
          {"p99", Percentile(0.99)},
          {"max", maxMs},
          {"over33", over}};
}

void FrameStats::Record(double workSeconds, double intervalSeconds) {
  ++frames_;
  work_.Add(workSeconds * 1000.0);
  interval_.Add(intervalSeconds * 1000.0);
}

void FrameStats::RecordFirst(double workSeconds) {
  ++frames_;
  work_.Add(workSeconds * 1000.0);
}

nlohmann::json FrameStats::ToJson() const {
  return {{"frames", frames_}, {"work", work_.ToJson()}, {"interval", interval_.ToJson()}};
}

}  // namespace upward
