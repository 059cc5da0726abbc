/*
 * Loads the sound clips and plays them through two sources, one for music and one for effects.
 * LoadFullAudio fills sfx and bgm one clip at a time across physics steps, and the play methods
 * index the same arrays, so the file tables must keep the order of the SFX and BGM enums. The
 * sound flags meet in ApplySoundSettings, which changes only the sources' mute.
 */
#include "effects/AudioManager.h"

#include "core/GameStore.h"
#include "core/StoredKeys.h"
#include "platform/Scene.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"

namespace upward {

const std::array<const char*, AudioManager::SFX_COUNT> AudioManager::SFX_FILES = {
    "button_sfx",        "tap_to_play_sfx",     "purchasing_sfx", "character_climb_sfx",
    "character_hit_sfx", "laser_sfx",           "electric_sfx",   "new_best_score_sfx",
    "gunshot_sfx",       "pick_up_diamond_sfx", "negative_sfx"};

const std::array<const char*, AudioManager::BGM_COUNT> AudioManager::BGM_FILES = {
    "main_menu_bgm", "skipper_bgm", "allan_bgm", "kazuo_bgm", "gear_bgm", "dutchman_bgm"};

void AudioManager::Start() {
  if (audioSourceBGM) audioSourceBGM->loop = true;
  musicOn = StoreGetInt(*this, StoredKeys::MUSIC, 1) != 0;
  effectsOn = StoreGetInt(*this, StoredKeys::SOUND_EFFECTS, 1) != 0;
  ApplySoundSettings();
}

void AudioManager::SetMuted(bool muted) {
  isMuted = muted;
  ApplySoundSettings();
}

void AudioManager::SetMusicOn(bool on) {
  musicOn = on;
  ApplySoundSettings();
}

void AudioManager::SetEffectsOn(bool on) {
  effectsOn = on;
  ApplySoundSettings();
}

// Both mutes are worked out again from the flags, so lifting the mute with musicOn false still
// leaves the music source muted.
void AudioManager::ApplySoundSettings() {
  if (audioSourceBGM) audioSourceBGM->mute = isMuted || !musicOn;
  if (audioSourceSFX) audioSourceSFX->mute = isMuted || !effectsOn;
}

void AudioManager::PlaySFX(int i) {
  if (i < 0 || i >= SFX_COUNT || !audioSourceSFX) return;
  // A slot is null until its clip is loaded, and the effect is then skipped.
  if (const auto& clip = sfx[static_cast<size_t>(i)]) audioSourceSFX->PlayOneShot(clip);
}

void AudioManager::PlayBGM(int i) {
  if (i < 0 || i >= BGM_COUNT || !audioSourceBGM) return;
  audioSourceBGM->clip = bgm[static_cast<size_t>(i)];
  audioSourceBGM->Play();
}

Task AudioManager::LoadAudio(std::string path,
                             std::function<void(std::shared_ptr<AudioClip>)> act) {
  AudioSystem* audio = scene().GetSystem<AudioSystem>();
  std::shared_ptr<AudioClip> clip = audio ? audio->LoadClip(path) : nullptr;
  // Waits a step even when the clip is null; act runs either way.
  co_await NextPhysicsStep{};
  act(std::move(clip));
}

Task AudioManager::LoadFullAudio() {
  co_await NextPhysicsStep{};
  std::shared_ptr<AudioClip> holding;
  // Captures holding by reference, which works because holding lives in this coroutine's frame
  // across the awaits below.
  auto keep = [&holding](std::shared_ptr<AudioClip> clip) { holding = std::move(clip); };
  for (int i = 0; i < SFX_COUNT; ++i) {
    holding = nullptr;
    co_await LoadAudio(std::string(AUDIO_SFX_PATH) + SFX_FILES[static_cast<size_t>(i)], keep);
    sfx[static_cast<size_t>(i)] = holding;
    co_await NextPhysicsStep{};
  }
  for (int i = 0; i < BGM_COUNT; ++i) {
    holding = nullptr;
    co_await LoadAudio(std::string(AUDIO_BGM_PATH) + BGM_FILES[static_cast<size_t>(i)], keep);
    bgm[static_cast<size_t>(i)] = holding;
    if (i + 1 < BGM_COUNT) co_await NextPhysicsStep{};
  }
}

}  // namespace upward
