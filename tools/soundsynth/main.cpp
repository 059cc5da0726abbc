// upward_soundsynth OUT_DIR SCORE... [--ogg SCORE...]
// Synthesises each score into OUT_DIR/<its clip path>.wav, or .ogg (Ogg Vorbis) for the scores
// after --ogg, matched in loudness, and prints each clip's length, peak, loudness and (for loops)
// the step across the loop seam.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Loudness.h"
#include "Ogg.h"
#include "Score.h"
#include "Synth.h"
#include "Wav.h"

namespace {

// Returns the exit code so that main can report and leave in one statement.
int Fail(const std::string& message) {
  std::fprintf(stderr, "upward_soundsynth: %s\n", message.c_str());
  return 1;
}

}  // namespace

// Scores are handled one at a time and the first failure ends the run, leaving the clips already
// finished in place.
int main(int argc, char** argv) {
  if (argc < 3) return Fail("usage: upward_soundsynth OUT_DIR SCORE... [--ogg SCORE...]");
  const std::filesystem::path outDir = argv[1];
  std::printf("%-32s %8s %9s %10s %8s\n", "clip", "seconds", "peak dB", "loudness", "seam");
  bool ogg = false;
  for (int i = 2; i < argc; ++i) {
    if (std::string(argv[i]) == "--ogg") {
      // Stays set for every later score, so WAV scores must come before the switch.
      ogg = true;
      continue;
    }
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) return Fail(std::string("cannot read ") + argv[i]);
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    auto score = soundsynth::ParseScore(text.str(), argv[i], &error);
    if (!score) return Fail(error);
    std::vector<float> samples = soundsynth::Render(*score);
    const soundsynth::Level level = soundsynth::Normalise(samples, score->rate, score->loudness);
    const std::filesystem::path file = outDir / (score->clip + (ogg ? ".ogg" : ".wav"));
    // The clip's name may hold folders of its own, which must exist before the file is opened.
    std::filesystem::create_directories(file.parent_path());
    const std::string bytes = ogg ? soundsynth::EncodeOggVorbis(samples, score->rate)
                                  : soundsynth::EncodeWav(samples, score->rate);
    // A WAV has at least its header, so only the Ogg encoder can come back empty here.
    if (bytes.empty()) return Fail("cannot encode " + file.string());
    // Written under a temporary name and renamed once complete, so a failed write does not leave a
    // partial file under the clip's own name.
    const std::filesystem::path temp = file.string() + ".part";
    {
      // The inner scope closes the stream before the rename.
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      if (!out) return Fail("cannot write " + temp.string());
    }
    std::filesystem::rename(temp, file);
    // In a loop the first sample follows the last, so a large difference between them would be
    // heard as a click.
    const double seam =
        score->loop && !samples.empty() ? std::abs(samples.back() - samples.front()) : 0.0;
    std::printf("%-32s %8.2f %9.2f %10.2f %8.4f\n", score->clip.c_str(),
                static_cast<double>(samples.size()) / score->rate, level.peakDb, level.loudnessDb,
                seam);
  }
  return 0;
}
