#pragma once
// Measuring and matching loudness: a gated, weighted mean-square figure in the manner of LUFS
// (a high-shelf lift over 1.5 kHz and a low cut, 400 ms blocks, absolute and relative gates).
#include <vector>

namespace soundsynth {

struct Level {
  double peakDb = -120.0;      // highest |sample|, dB full scale
  double loudnessDb = -120.0;  // the gated weighted figure, dB
};

Level Measure(const std::vector<float>& samples, int rate);

// Scales the clip to targetDb, holding peaks under ceilingDb with a soft knee; returns the result.
Level Normalise(std::vector<float>& samples, int rate, double targetDb, double ceilingDb = -1.0);

}  // namespace soundsynth
