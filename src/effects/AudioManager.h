#pragma once
// The single owner of the game's sounds: 11 effects and 6 music pieces, played through a looping
// music source and a one-shot effects source.
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/Ref.h"
#include "platform/SingletonComponent.h"
#include "platform/Task.h"

namespace upward {

class AudioClip;
class AudioSource;

class AudioManager : public SingletonComponent<AudioManager> {
 public:
  // Values follow the order of SFX_FILES: DEATH is 4 and loads character_hit_sfx. A new effect
  // needs the next value, a file name in the same place and a higher SFX_COUNT.
  enum SFX : int {
    BUTTON = 0,
    PLAY_BUTTON = 1,
    PURCHASE = 2,
    CLIMB = 3,
    DEATH = 4,
    LASER = 5,
    ELECTRIC = 6,
    NEW_BEST = 7,
    GUNSHOT = 8,
    PICKUP_DIAMOND = 9,
    NEGATIVE_BUTTON = 10,
  };
  enum BGM : int { HOME = 0, SKIPPER = 1, ALLAN = 2, KAZUO = 3, GEAR = 4, DUTHCMAN = 5 };

  static constexpr int SFX_COUNT = 11;
  static constexpr int BGM_COUNT = 6;
  static const std::array<const char*, SFX_COUNT> SFX_FILES;
  static const std::array<const char*, BGM_COUNT> BGM_FILES;

  std::array<std::shared_ptr<AudioClip>, SFX_COUNT> sfx{};
  std::array<std::shared_ptr<AudioClip>, BGM_COUNT> bgm{};
  Ref<AudioSource> audioSourceBGM;
  Ref<AudioSource> audioSourceSFX;
  // The player's sound settings: the home screen's mute silences both sources; music and
  // effects are switched on and off each on their own (the settings panel). A source is silent
  // while the mute or its own switch says so; sounds keep being started either way.
  bool isMuted = false;
  bool musicOn = true;
  bool effectsOn = true;

  // First activation: the music and effects switches as stored.
  void Start() override;

  void SetMuted(bool muted);
  void SetMusicOn(bool on);
  void SetEffectsOn(bool on);

  // Takes a plain int, to which the unscoped enums convert; a number outside 0 to 10 is ignored.
  void PlaySFX(int i);
  void PlayBGM(int i);
  Task LoadAudio(std::string path, std::function<void(std::shared_ptr<AudioClip>)> act);
  Task LoadFullAudio();

 private:
  void ApplySoundSettings();

  static constexpr const char* AUDIO_SFX_PATH = "Audio/SFX/";
  static constexpr const char* AUDIO_BGM_PATH = "Audio/BGM/";
};

}  // namespace upward
