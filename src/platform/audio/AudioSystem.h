#pragma once
// Audio on SDL_mixer: opens the output device, loads clips by resource path (cached), and at the
// end of every frame brings the mixer in line with the sources' state.
//
// Every sound, music included, plays on a mixer channel (not SDL_mixer's single music stream):
// any number of sources can play at once, each with its own volume, and a looping clip repeats
// sample-exactly from memory. A source's reported state (playing, position) is computed on the
// engine's real-time clock, so a headless run, the dummy driver and a machine without any audio
// device all see the same state; the mixer follows that state and is only heard.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/DataFolder.h"
#include "platform/EngineSystem.h"
#include "platform/Ref.h"
#include "platform/audio/AudioClip.h"

namespace upward {

class AudioSource;
class MixerDevice;

class AudioSystem final : public EngineSystem {
 public:
  // Reads clips from data; opens the audio device when openDevice is set and one can be opened
  // (SDL_AUDIODRIVER=dummy gives a device that plays nowhere). Without a device everything runs
  // the same, silently. The device opens on a thread of its own and is waited for when the first
  // clip loads or the device is asked for.
  explicit AudioSystem(DataFolder data, bool openDevice = true);

  // Begins opening the device ahead of the audio system, on a thread of its own, for a caller
  // with other slow work to do first (see MixerDevice::StartOpening).
  static void StartOpeningDevice();
  ~AudioSystem() override;
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // The clip a resource path names ("Audio/SFX/button_sfx": its .wav, else its .ogg), loaded once.
  // Null, logged once, when there is no such file or it is not a sound.
  AudioClipPtr LoadClip(std::string_view resourcePath);

  // True when sound is actually going to an output device.
  bool deviceOpen() const { return device() != nullptr; }
  // The device, or null; sources play through it.
  MixerDevice* device() const;

  // Silences everything at the app level (the app is in the background or has lost focus),
  // apart from and on top of any source's own mute, which is left as it is.
  void SetAppSilenced(bool silenced);
  bool appSilenced() const { return appSilenced_; }

  // Keeps source in the frame's sync while it has something playing.
  void Track(AudioSource& source);

  // The frame's last phase: every playing source's mute, volume and loop reach the mixer.
  void Draw(Scene& scene) override;

 private:
  AudioClipPtr Decode(const std::string& resourcePath, const std::string& file,
                      const std::string& bytes, bool ogg);

  DataFolder data_;
  // Until the device is first needed, it may still be opening.
  mutable bool deviceOpening_ = false;
  mutable std::shared_ptr<MixerDevice> device_;
  std::unordered_map<std::string, AudioClipPtr> cache_;  // failures cached as null
  std::vector<Ref<AudioSource>> tracked_;
  bool appSilenced_ = false;
};

}  // namespace upward
