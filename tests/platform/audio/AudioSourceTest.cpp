// Source state on the simulated clock, the same with the dummy device and with none at all.
#include <gtest/gtest.h>

#include "AudioFixture.h"
#include "platform/GameObject.h"
#include "platform/Template.h"

namespace upward::test {
namespace {

// Both runs of a test share one body. The suite parameter goes to AudioWorld as openDevice, so
// whatever is expected here has to hold with the dummy device and with no device at all.
class AudioSourceTest : public ::testing::TestWithParam<bool> {
 protected:
  AudioWorld w{GetParam()};
  // Binds to the source that the AudioWorld constructor made, so w has to be declared first:
  // members are initialised in the order of declaration.
  AudioSource& src = *w.source;
  AudioClipPtr Clip(const char* path) { return w.audio->LoadClip(path); }
};

TEST_P(AudioSourceTest, PlaysOnceFromTheStartAndEnds) {
  src.clip = Clip("Audio/SFX/one");
  ASSERT_NE(src.clip, nullptr);
  EXPECT_NEAR(src.clip->length(), 1.0, 1e-6);
  w.world.Frames(1);
  src.Play();
  EXPECT_TRUE(src.isPlaying());
  EXPECT_NEAR(src.time(), 0.0, 1e-9);
  w.world.RunFor(0.5);
  EXPECT_TRUE(src.isPlaying());
  // The tolerance is a little over one frame, 1/30 s or about 0.033 s, since the position moves in
  // whole frames.
  EXPECT_NEAR(src.time(), 0.5, 0.04);
  src.Play();  // again: from the start
  EXPECT_NEAR(src.time(), 0.0, 1e-9);
  // Counted from the second Play. The clip lasts 1.0 s, so 1.1 s carries it past its end, after
  // which the position reads exactly 0.
  w.world.RunFor(1.1);
  EXPECT_FALSE(src.isPlaying());
  EXPECT_EQ(src.time(), 0.0);
}

TEST_P(AudioSourceTest, StopEndsAtOnce) {
  src.clip = Clip("Audio/BGM/theme");
  // The clip is 3 s long and looping, so it could not end by itself within this test; only Stop
  // can make isPlaying false.
  src.loop = true;
  src.Play();
  w.world.RunFor(0.4);
  src.Stop();
  EXPECT_FALSE(src.isPlaying());
  w.world.RunFor(0.4);
  EXPECT_FALSE(src.isPlaying());
}

TEST_P(AudioSourceTest, LoopWrapsAroundAndStopsAtTheCycleEndWhenLoopIsTurnedOff) {
  src.clip = Clip("Audio/SFX/one");
  src.loop = true;
  w.world.Frames(1);
  src.Play();
  w.world.RunFor(2.3);
  EXPECT_TRUE(src.isPlaying());
  // 2.3 s into a 1.0 s clip is two full rounds and 0.3 s of the third.
  EXPECT_NEAR(src.time(), 0.3, 0.04);
  // Turning loop off does not cut the sound. The round under way goes on from 0.3 to 0.8 and ends
  // at 1.0, which the last 0.3 s passes.
  src.loop = false;
  w.world.RunFor(0.5);
  EXPECT_TRUE(src.isPlaying());
  EXPECT_NEAR(src.time(), 0.8, 0.04);
  w.world.RunFor(0.3);
  EXPECT_FALSE(src.isPlaying());
}

TEST_P(AudioSourceTest, MuteKeepsThePositionRunning) {
  src.clip = Clip("Audio/BGM/theme");
  src.loop = true;
  w.world.Frames(1);
  src.Play();
  w.world.RunFor(0.5);
  src.mute = true;
  w.world.RunFor(1.0);
  EXPECT_TRUE(src.isPlaying());
  // 0.5 s heard and 1.0 s muted add up to 1.5, so muting neither pauses nor rewinds the clip.
  EXPECT_NEAR(src.time(), 1.5, 0.04);
  src.mute = false;
  w.world.Frames(1);
  EXPECT_TRUE(src.isPlaying());
  EXPECT_NEAR(src.time(), 1.5 + 1.0 / 30, 0.04);
  // Play and one-shots while muted still run, silently.
  src.mute = true;
  src.PlayOneShot(Clip("Audio/SFX/beep"));
  EXPECT_EQ(src.playingOneShots(), 1);
}

TEST_P(AudioSourceTest, OneShotsOverlapEachOtherAndTheSourcesClip) {
  src.clip = Clip("Audio/BGM/theme");
  src.loop = true;
  src.Play();
  const AudioClipPtr beep = Clip("Audio/SFX/beep");
  const AudioClipPtr one = Clip("Audio/SFX/one");
  src.PlayOneShot(beep);
  src.PlayOneShot(beep);
  src.PlayOneShot(one);
  // The same clip started twice counts as two one-shots, and the looping clip of the source is not
  // among them.
  EXPECT_EQ(src.playingOneShots(), 3);
  EXPECT_TRUE(src.isPlaying());
  w.world.RunFor(0.4);  // the beeps are over, the long one is not
  EXPECT_EQ(src.playingOneShots(), 1);
  EXPECT_TRUE(src.isPlaying());
  // 1.1 s in all, past the end of the 1.0 s one-shot, while the source's own clip keeps looping.
  w.world.RunFor(0.7);
  EXPECT_EQ(src.playingOneShots(), 0);
  EXPECT_TRUE(src.isPlaying());
  src.PlayOneShot(beep);
  // Stop ends the one-shots as well as the source's clip.
  src.Stop();
  EXPECT_EQ(src.playingOneShots(), 0);
}

TEST_P(AudioSourceTest, MissingClipLeavesASilentSource) {
  // Has to exist before the clip is asked for, because it only collects lines logged while it
  // lives.
  LogCapture log;
  src.clip = Clip("Audio/SFX/not_there");
  EXPECT_EQ(src.clip, nullptr);
  if (LOG_ENABLED) {
    EXPECT_TRUE(log.Has("Audio/SFX/not_there"));
  }
  // Playing with no clip and a null one-shot are both accepted and change nothing: no sound is
  // counted and the position stays 0.
  src.Play();
  src.PlayOneShot(nullptr);
  w.world.RunFor(0.2);
  EXPECT_FALSE(src.isPlaying());
  EXPECT_EQ(src.playingOneShots(), 0);
  EXPECT_EQ(src.time(), 0.0);
}

TEST_P(AudioSourceTest, DeactivatingTheObjectStopsItsSounds) {
  src.clip = Clip("Audio/BGM/theme");
  src.loop = true;
  src.Play();
  src.PlayOneShot(Clip("Audio/SFX/one"));
  src.gameObject().SetActive(false);
  EXPECT_FALSE(src.isPlaying());
  EXPECT_EQ(src.playingOneShots(), 0);
  src.Play();  // refused while inactive
  EXPECT_FALSE(src.isPlaying());
}

TEST_P(AudioSourceTest, TemplateFieldsLoadTheClipByPath) {
  const DataFolder data(w.dir.str());
  TemplateLibrary templates(data, w.world.registry);
  std::string error;
  // The template gives the clip as a path, and reading it must end in the same loaded clip that
  // LoadClip returns.
  const Template* t = templates.LoadFromText(
      "Prefabs/Speaker",
      R"({"name": "Music", "components": [{"type": "AudioSource", "clip": "Audio/BGM/theme",
          "loop": true, "mute": true, "volume": 0.5}]})",
      &error);
  ASSERT_NE(t, nullptr) << error;
  GameObject* o = templates.Instantiate(*t, *w.world.scene, nullptr, &error);
  ASSERT_NE(o, nullptr) << error;
  AudioSource* s = o->GetComponent<AudioSource>();
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->clip, nullptr);
  EXPECT_EQ(s->clip->resourcePath(), "Audio/BGM/theme");
  EXPECT_EQ(s->clip, w.audio->LoadClip("Audio/BGM/theme"));  // loaded once, shared
  EXPECT_TRUE(s->loop);
  EXPECT_TRUE(s->mute);
  EXPECT_FLOAT_EQ(s->volume, 0.5f);
  // A number where the path belongs makes the whole template fail, and the message has to name the
  // field.
  EXPECT_EQ(templates.LoadFromText(
                "Prefabs/Bad", R"({"components": [{"type": "AudioSource", "clip": 3}]})", &error),
            nullptr);
  EXPECT_NE(error.find("clip"), std::string::npos) << error;
}

TEST_P(AudioSourceTest, TheMixerFollowsWhenThereIsADevice) {
  src.clip = Clip("Audio/BGM/theme");
  src.loop = true;
  src.Play();
  w.world.Frames(2);
  // Without a device the clip is still loaded and has a length, but holds no mixer chunk. A
  // negative mixerTime means that the mixer is playing nothing for this source, which is also the
  // case after Stop.
  if (w.audio->deviceOpen()) {
    EXPECT_NE(src.clip->chunk(), nullptr);
    EXPECT_GE(src.mixerTime(), 0.0);
  } else {
    EXPECT_EQ(src.clip->chunk(), nullptr);
    EXPECT_LT(src.mixerTime(), 0.0);
  }
  src.Stop();
  EXPECT_LT(src.mixerTime(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(DeviceOrNone, AudioSourceTest, ::testing::Values(true, false),
                         [](const auto& p) { return p.param ? "DummyDevice" : "NoDevice"; });

TEST(AudioSystemTest, ManySourcesPlayAtOnce) {
  AudioWorld w(true);
  // This is the 1.0 s clip, so all 40 sources must still be playing after 3 frames and have ended
  // after another 1.1 s.
  const AudioClipPtr beep = w.audio->LoadClip("Audio/SFX/one");
  std::vector<AudioSource*> sources;
  for (int i = 0; i < 40; ++i) {
    sources.push_back(
        &w.world.scene->CreateObject("S" + std::to_string(i)).AddComponent<AudioSource>());
    sources.back()->clip = beep;
    sources.back()->Play();
  }
  w.world.Frames(3);
  for (AudioSource* s : sources) EXPECT_TRUE(s->isPlaying());
  w.world.RunFor(1.1);
  for (AudioSource* s : sources) EXPECT_FALSE(s->isPlaying());
}

}  // namespace
}  // namespace upward::test
