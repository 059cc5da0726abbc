#pragma once
// Writing Ogg Vorbis files, for music and long clips: a tenth of a WAV's size, decoded by the
// game's mixer like any clip.
#include <string>
#include <vector>

namespace soundsynth {

// The bytes of a mono Ogg Vorbis file of samples (full scale ±1) at the given VBR quality
// (-0.1 to 1). The same samples give the same bytes on every run; empty when encoding fails.
std::string EncodeOggVorbis(const std::vector<float>& samples, int rate, float quality = 0.4f);

}  // namespace soundsynth

namespace soundsynth {

// The first channel of an Ogg Vorbis file's samples, and its rate in *rate; empty when the bytes
// are not a readable Ogg Vorbis stream.
std::vector<float> DecodeOggVorbis(const std::string& bytes, int* rate);

}  // namespace soundsynth
