#pragma once
// The game's one seeded random engine: seeded from the clock in play, fixed in tests.
#include <cmath>
#include <cstdint>
#include <random>

namespace upward {

class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}

  void Seed(std::uint32_t seed) { engine_.seed(seed); }

  // Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(engine_);
  }
  // Uniform float in [min, max]; min when max is not above it.
  float Range(float min, float max) {
    if (!(max > min)) return min;
    // The distribution's half-open range plus the end point itself, so both ends can come up.
    const float v =
        std::uniform_real_distribution<float>(min, std::nextafter(max, max + 1.0f))(engine_);
    return v > max ? max : v;
  }

 private:
  std::mt19937 engine_;
};

}  // namespace upward
