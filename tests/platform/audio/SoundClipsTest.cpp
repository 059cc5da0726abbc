// The game's 17 synthesised clips in the data folder: all there, the right length, seamless
// loops, matched loudness, and the tool writing the same bytes every time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "AudioFixture.h"
#include "Loudness.h"
#include "Ogg.h"

namespace upward::test {
namespace {

struct GameClip {
  const char* path;
  bool music;
};

const GameClip CLIPS[] = {
    {"Audio/SFX/button_sfx", false},        {"Audio/SFX/tap_to_play_sfx", false},
    {"Audio/SFX/purchasing_sfx", false},    {"Audio/SFX/character_climb_sfx", false},
    {"Audio/SFX/character_hit_sfx", false}, {"Audio/SFX/laser_sfx", false},
    {"Audio/SFX/electric_sfx", false},      {"Audio/SFX/new_best_score_sfx", false},
    {"Audio/SFX/gunshot_sfx", false},       {"Audio/SFX/pick_up_diamond_sfx", false},
    {"Audio/SFX/negative_sfx", false},      {"Audio/BGM/main_menu_bgm", true},
    {"Audio/BGM/skipper_bgm", true},        {"Audio/BGM/allan_bgm", true},
    {"Audio/BGM/kazuo_bgm", true},          {"Audio/BGM/gear_bgm", true},
    {"Audio/BGM/dutchman_bgm", true},
};

std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The samples of a mono 16-bit WAV as written by the tool, full scale ±1.
std::vector<float> Samples(const std::string& wav) {
  std::vector<float> out;
  const size_t data = wav.find("data");
  if (data == std::string::npos) return out;
  for (size_t i = data + 8; i + 1 < wav.size(); i += 2) {
    const auto v = static_cast<std::int16_t>(static_cast<unsigned char>(wav[i]) |
                                             static_cast<unsigned char>(wav[i + 1]) << 8);
    out.push_back(static_cast<float>(v) / 32768.0f);
  }
  return out;
}

class GameClipTest : public ::testing::TestWithParam<GameClip> {};

TEST_P(GameClipTest, LoadsWithItsLengthLoudnessAndSeam) {
  const GameClip c = GetParam();
  AudioSystem audio{DataFolder(DataDir()), true};
  const AudioClipPtr clip = audio.LoadClip(c.path);
  ASSERT_NE(clip, nullptr) << c.path;
  if (c.music) {
    EXPECT_GE(clip->length(), 30.0) << c.path;
    EXPECT_LE(clip->length(), 60.0) << c.path;
  } else {
    EXPECT_GE(clip->length(), 0.05) << c.path;
    EXPECT_LE(clip->length(), 2.0) << c.path;
  }
  // Music is kept as Ogg Vorbis, effects as WAV: the checks below hear the decoded sound.
  int rate = 0;
  const std::vector<float> s =
      c.music ? soundsynth::DecodeOggVorbis(ReadAll(DataDir() + "/" + c.path + ".ogg"), &rate)
              : Samples(ReadAll(DataDir() + "/" + c.path + ".wav"));
  ASSERT_GT(s.size(), 1000u);
  if (c.music) {
    // Going round the loop is one small step, like any other step of the piece.
    EXPECT_LT(std::abs(s.back() - s.front()), 0.02f) << c.path;
  } else {
    // An effect starts and ends on silence.
    EXPECT_LT(std::abs(s.front()), 0.02f) << c.path;
    EXPECT_LT(std::abs(s.back()), 0.02f) << c.path;
  }
  const soundsynth::Level level = soundsynth::Measure(s, clip->format().frequency);
  EXPECT_NEAR(level.loudnessDb, -18.0, 0.5) << c.path;
  // Lossy coding moves the music's peaks by a few tenths of a decibel; it must still stay clear of
  // full scale, where it would clip.
  EXPECT_LE(level.peakDb, c.music ? -0.3 : -0.9) << c.path;
}

INSTANTIATE_TEST_SUITE_P(All, GameClipTest, ::testing::ValuesIn(CLIPS), [](const auto& p) {
  std::string name = p.param.path;
  name = name.substr(name.rfind('/') + 1);
  return name;
});

TEST(SoundSynthTest, WritesTheSameBytesEveryTime) {
  const std::string scores = UPWARD_AUDIO_SCORES;
  const std::string inputs =
      scores + "/sfx/gunshot_sfx.score --ogg " + scores + "/bgm/kazuo_bgm.score";
  TempDir a, b;
  for (const TempDir* d : {&a, &b}) {
    const std::string cmd =
        std::string(UPWARD_SOUNDSYNTH) + " " + d->str() + " " + inputs + " > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  for (const char* clip : {"Audio/SFX/gunshot_sfx.wav", "Audio/BGM/kazuo_bgm.ogg"}) {
    const std::string first = ReadAll(a.str() + "/" + clip);
    ASSERT_FALSE(first.empty()) << clip;
    EXPECT_EQ(first, ReadAll(b.str() + "/" + clip)) << clip;
    EXPECT_EQ(first, ReadAll(DataDir() + "/" + clip)) << clip << " differs from the build's";
  }
}

TEST(SoundSynthTest, RefusesABadScoreWithoutWriting) {
  TempDir d;
  const auto score = d.Write("bad.score", "clip Audio/SFX/x\nlength 0.2\nvoice wave=kazoo\n");
  const std::string cmd =
      std::string(UPWARD_SOUNDSYNTH) + " " + d.str() + "/out " + score.string() + " 2> /dev/null";
  EXPECT_NE(std::system(cmd.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(d.path() / "out/Audio/SFX/x.wav"));
}

}  // namespace
}  // namespace upward::test
