#pragma once
// Renders a score into mono samples (full scale ±1), the same samples on every run.
#include <vector>

#include "Score.h"

namespace soundsynth {

// The clip's samples; a looping score comes out as one seamless cycle (what rings past the end
// sounds again at the start).
std::vector<float> Render(const Score& score);

}  // namespace soundsynth
