// The output device opens on a thread of its own while the caller goes on; what the audio system
// plays through, and what it was told meanwhile, are the same as with a device opened at once.
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include "AudioFixture.h"
#include "platform/audio/MixerDevice.h"

namespace upward::test {
namespace {

bool MixerOpen() {
  int frequency = 0;
  Uint16 format = 0;
  int channels = 0;
  return Mix_QuerySpec(&frequency, &format, &channels) != 0;
}

TEST(DeviceOpeningTest, TheDeviceBegunAheadIsTheOneEveryClipPlaysThrough) {
  AudioSystem::StartOpeningDevice();
  AudioWorld w(true);
  AudioSource& src = *w.source;
  src.clip = w.audio->LoadClip("Audio/BGM/theme");
  ASSERT_NE(src.clip, nullptr);
  ASSERT_TRUE(w.audio->deviceOpen());
  EXPECT_NE(src.clip->chunk(), nullptr);
  // Begun again while open, nothing new opens: the system and a second holder share one device.
  AudioSystem::StartOpeningDevice();
  std::string error;
  EXPECT_EQ(MixerDevice::Acquire(&error).get(), w.audio->device()) << error;
  src.loop = true;
  src.Play();
  w.world.Frames(3);
  EXPECT_TRUE(src.isPlaying());
  EXPECT_GE(src.mixerTime(), 0.0);
}

TEST(DeviceOpeningTest, SilencedBeforeTheDeviceIsOpenStaysSilentOnceItIs) {
  AudioWorld w(true);
  w.audio->SetAppSilenced(true);
  ASSERT_NE(w.audio->LoadClip("Audio/SFX/beep"), nullptr);
  ASSERT_TRUE(w.audio->deviceOpen());
  EXPECT_EQ(Mix_MasterVolume(-1), 0);
  w.audio->SetAppSilenced(false);
  EXPECT_EQ(Mix_MasterVolume(-1), MIX_MAX_VOLUME);
}

TEST(DeviceOpeningTest, ASystemThatNeverNeededItsDeviceClosesItAndTheNextOpensAgain) {
  { AudioWorld unused(true); }
  EXPECT_FALSE(MixerOpen());
  AudioWorld w(true);
  const AudioClipPtr clip = w.audio->LoadClip("Audio/SFX/one");
  ASSERT_NE(clip, nullptr);
  EXPECT_NE(clip->chunk(), nullptr);
  EXPECT_TRUE(MixerOpen());
}

TEST(DeviceOpeningTest, ADeviceThatCannotOpenLeavesTheClipsSilentAndSaysWhy) {
  LogCapture log;
  SDL_setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::unique_ptr<AudioWorld> w;
  w = std::make_unique<AudioWorld>(true);
  const AudioClipPtr clip = w->audio->LoadClip("Audio/SFX/one");
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_NE(clip, nullptr);
  EXPECT_NEAR(clip->length(), 1.0, 1e-6);
  EXPECT_EQ(clip->chunk(), nullptr);
  EXPECT_FALSE(w->audio->deviceOpen());
  EXPECT_TRUE(log.Has("playing silently")) << (log.lines.empty() ? "" : log.lines.back());
}

}  // namespace
}  // namespace upward::test
