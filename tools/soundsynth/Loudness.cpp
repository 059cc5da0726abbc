/*
 * Measures a clip's loudness by weighting it with two filters, averaging its power over
 * overlapping blocks and leaving quiet blocks out of the final mean. Normalise builds on Measure:
 * it scales the clip, limits its peaks and measures again until the target is met or its rounds
 * run out. Filter state lives only within one Measure call, so measurements do not affect each
 * other.
 */
#include "Loudness.h"

#include <algorithm>
#include <cmath>

namespace soundsynth {
namespace {

constexpr double PI = 3.14159265358979323846;

// A second-order filter with coefficients already divided by a0. It remembers the last two inputs
// and outputs, so one Filter must see one signal, in order.
struct Filter {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double Run(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

Filter HighShelf(double f, double gainDb, int rate) {
  // The square root of the shelf's amplitude gain: 4 dB gives 1.259, whose square, 1.585, is the
  // lift far above f.
  const double a = std::pow(10.0, gainDb / 40.0);
  const double w = 2 * PI * f / rate;
  const double c = std::cos(w);
  const double alpha = std::sin(w) / 2.0 * std::sqrt(2.0);
  const double sa = 2 * std::sqrt(a) * alpha;
  const double a0 = (a + 1) - (a - 1) * c + sa;
  Filter q;
  q.b0 = a * ((a + 1) + (a - 1) * c + sa) / a0;
  q.b1 = -2 * a * ((a - 1) + (a + 1) * c) / a0;
  q.b2 = a * ((a + 1) + (a - 1) * c - sa) / a0;
  q.a1 = 2 * ((a - 1) - (a + 1) * c) / a0;
  q.a2 = ((a + 1) - (a - 1) * c - sa) / a0;
  return q;
}

Filter HighPass(double f, int rate) {
  const double w = 2 * PI * f / rate;
  const double c = std::cos(w);
  const double alpha = std::sin(w) / (2 * 0.5);
  const double a0 = 1 + alpha;
  Filter q;
  // The three b coefficients sum to zero, so a constant offset is removed entirely.
  q.b0 = (1 + c) / 2 / a0;
  q.b1 = -(1 + c) / a0;
  q.b2 = (1 + c) / 2 / a0;
  q.a1 = -2 * c / a0;
  q.a2 = (1 - alpha) / a0;
  return q;
}

// Near-silent power gets a floor of -120 dB, which keeps zero out of the logarithm.
double ToDb(double ms) { return ms > 1e-12 ? -0.691 + 10.0 * std::log10(ms) : -120.0; }

void SoftLimit(std::vector<float>& s, double ceiling) {
  const double knee = ceiling * 0.8;
  for (float& x : s) {
    const double m = std::abs(x);
    if (m <= knee) continue;
    // The curve leaves the knee with slope 1 and nears the ceiling without passing it: for a
    // ceiling of 1.0, a sample of 1.0 becomes about 0.952.
    const double y = knee + (ceiling - knee) * std::tanh((m - knee) / (ceiling - knee));
    x = static_cast<float>(x < 0 ? -y : y);
  }
}

}  // namespace

Level Measure(const std::vector<float>& samples, int rate) {
  Level level;
  if (samples.empty()) return level;
  double peak = 0;
  for (float s : samples) peak = std::max(peak, static_cast<double>(std::abs(s)));
  level.peakDb = peak > 0 ? 20.0 * std::log10(peak) : -120.0;

  Filter shelf = HighShelf(1500.0, 4.0, rate);
  Filter low = HighPass(60.0, rate);
  std::vector<double> sq(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    const double y = low.Run(shelf.Run(samples[i]));
    sq[i] = y * y;
  }
  // A clip shorter than 0.4 s becomes one block of its full length. At 48000 Hz a block is 19200
  // samples and the step 4800, so neighbours overlap by three quarters.
  const size_t block = std::min(sq.size(), static_cast<size_t>(rate * 0.4));
  const size_t step = std::max<size_t>(1, block / 4);
  std::vector<double> blocks;
  for (size_t at = 0; at + block <= sq.size(); at += step) {
    double sum = 0;
    for (size_t i = at; i < at + block; ++i) sum += sq[i];
    blocks.push_back(sum / static_cast<double>(block));
  }
  auto gatedMean = [&](double gateDb) {
    double sum = 0;
    size_t n = 0;
    for (double b : blocks) {
      if (ToDb(b) > gateDb) sum += b, ++n;
    }
    return n > 0 ? sum / static_cast<double>(n) : 0.0;
  };
  const double ungated = gatedMean(-70.0);
  // The second gate sits 10 dB under the first mean but never below -70: a first mean of -20 dB
  // drops blocks at or under -30, so pauses do not pull the figure down.
  level.loudnessDb = ToDb(gatedMean(std::max(-70.0, ToDb(ungated) - 10.0)));
  return level;
}

Level Normalise(std::vector<float>& samples, int rate, double targetDb, double ceilingDb) {
  const double ceiling = std::pow(10.0, ceilingDb / 20.0);
  Level level = Measure(samples, rate);
  // The limiter takes a little loudness off the peaks, so settle in a few rounds.
  for (int round = 0; round < 4 && level.loudnessDb > -100.0; ++round) {
    const auto gain = static_cast<float>(std::pow(10.0, (targetDb - level.loudnessDb) / 20.0));
    for (float& s : samples) s *= gain;
    SoftLimit(samples, ceiling);
    level = Measure(samples, rate);
    if (std::abs(level.loudnessDb - targetDb) < 0.05) break;
  }
  return level;
}

}  // namespace soundsynth
