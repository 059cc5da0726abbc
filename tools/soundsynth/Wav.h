#pragma once
// Writing 16-bit PCM RIFF/WAVE files.
#include <string>
#include <vector>

namespace soundsynth {

// The bytes of a mono 16-bit WAV file of samples (full scale ±1, clamped, rounded).
std::string EncodeWav(const std::vector<float>& samples, int rate);

}  // namespace soundsynth
