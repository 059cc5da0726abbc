/*
 * Times every sound as a voice on the scene's real-time clock and lets the mixer follow. Calls
 * that read or change playback first run Advance, which retires voices whose length has passed and
 * queues their channels in finished_. Starting a voice registers the source with the audio system,
 * whose per-frame SyncMixer call releases those channels, carries loop changes over and pushes
 * volumes until nothing plays.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/audio/AudioSystem.h"

namespace upward {

double AudioSource::Now() const { return scene().time().realTime; }

AudioSystem* AudioSource::System() const { return scene().GetSystem<AudioSystem>(); }

// The product is clamped, not its factors: volume 0.5 with scale 1.5 gives 0.75, with scale 3 it
// gives 1. A NaN or infinite product is silent.
float AudioSource::VoiceVolume(const Voice& v) const {
  if (mute) return 0.0f;
  const float level = volume * v.volumeScale;
  return std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 0.0f;
}

void AudioSource::StartVoice(Voice& v, bool loopIt) {
  AudioSystem* audio = System();
  if (audio == nullptr) return;
  // Tracked before the device check, so a source without a device still gets its ended voices
  // dropped each frame.
  audio->Track(*this);
  v.mixerLoop = loopIt;
  if (audio->device() != nullptr && v.clip->chunk() != nullptr) {
    v.channel = audio->device()->Play(v.clip->chunk(), loopIt, VoiceVolume(v));
  }
}

void AudioSource::HaltVoice(Voice& v) {
  AudioSystem* audio = System();
  if (audio != nullptr && audio->device() != nullptr) audio->device()->Halt(v.channel);
  v.channel = {};
}

// Const because the queries call it, so it changes only mutable state and leaves the mixer alone.
// While playing_ is true, own_.clip is set and longer than zero, which the fmod here relies on.
void AudioSource::Advance(double now) const {
  if (playing_) {
    const double length = own_.clip->length();
    if (loop != own_.looped) {
      // Keep the position the listener hears; only what happens at the clip's end changes.
      const double elapsed = std::max(0.0, now - own_.start);
      const double position = own_.looped ? std::fmod(elapsed, length) : elapsed;
      // A 10 s loop started at 100 and switched to non-looping at 125 is at position 5, so start
      // becomes 120 and it ends at 130. Without this, the 25 s elapsed would end it at once.
      own_.start = now - position;
      own_.looped = loop;
    }
    if (!own_.looped && now - own_.start >= length) {
      playing_ = false;
      if (own_.channel.valid()) finished_.push_back(own_.channel);
      own_ = {};
    }
  }
  std::erase_if(oneShots_, [&](const Voice& v) {
    if (now - v.start < v.clip->length()) return false;
    if (v.channel.valid()) finished_.push_back(v.channel);
    return true;
  });
}

void AudioSource::Play() {
  if (!isActiveAndEnabled()) {
    Log("audio source on \"", gameObject().name(), "\": Play while inactive, ignored");
    return;
  }
  const double now = Now();
  // Must come before HaltVoice: a sound already over on the clock moves to finished_ and keeps its
  // buffered tail, and only one still running is cut.
  Advance(now);
  HaltVoice(own_);
  playing_ = false;
  own_ = {};
  // By now the old sound is stopped, so an empty clip leaves the source idle.
  if (clip == nullptr || clip->length() <= 0.0) return;
  own_.clip = clip;
  own_.start = now;
  own_.looped = loop;
  playing_ = true;
  StartVoice(own_, loop);
}

void AudioSource::Stop() {
  Advance(Now());
  HaltVoice(own_);
  playing_ = false;
  own_ = {};
  for (Voice& v : oneShots_) HaltVoice(v);
  oneShots_.clear();
  // Stopping cuts the tails of sounds that already ended on the clock, too.
  AudioSystem* audio = System();
  if (audio != nullptr && audio->device() != nullptr) {
    // Halt ignores a handle whose channel has since gone to another sound.
    for (ChannelHandle h : finished_) audio->device()->Halt(h);
  }
  finished_.clear();
}

void AudioSource::PlayOneShot(const AudioClipPtr& c, float volumeScale) {
  if (!isActiveAndEnabled()) {
    Log("audio source on \"", gameObject().name(), "\": PlayOneShot while inactive, ignored");
    return;
  }
  if (c == nullptr || c->length() <= 0.0) return;
  Advance(Now());
  Voice v;
  v.clip = c;
  v.start = Now();
  // A negative or non-finite scale becomes 0: the one-shot is inaudible but still runs on the
  // clock and is counted.
  v.volumeScale = std::isfinite(volumeScale) ? std::max(0.0f, volumeScale) : 0.0f;
  oneShots_.push_back(std::move(v));
  // Started after the push, so that the channel is written into the stored voice.
  StartVoice(oneShots_.back(), false);
}

bool AudioSource::isPlaying() const {
  Advance(Now());
  return playing_;
}

double AudioSource::time() const {
  const double now = Now();
  Advance(now);
  if (!playing_) return 0.0;
  const double elapsed = std::max(0.0, now - own_.start);
  return own_.looped ? std::fmod(elapsed, own_.clip->length()) : elapsed;
}

int AudioSource::playingOneShots() const {
  Advance(Now());
  return static_cast<int>(oneShots_.size());
}

double AudioSource::mixerTime() const {
  AudioSystem* audio = System();
  if (!isPlaying() || audio == nullptr || audio->device() == nullptr) return -1.0;
  const double mixed = audio->device()->MixedSeconds(own_.channel);
  if (mixed < 0.0) return -1.0;
  // Folds by mixerLoop, not looped, because that is what the channel was last told to do.
  return own_.mixerLoop ? std::fmod(mixed, own_.clip->length())
                        : std::min(mixed, own_.clip->length());
}

bool AudioSource::SyncMixer(double now) {
  Advance(now);
  MixerDevice* device = System() != nullptr ? System()->device() : nullptr;
  if (device != nullptr) {
    // Sounds that ended on the clock let their channel go; what is still buffered plays out.
    for (ChannelHandle h : finished_) device->Release(h);
    finished_.clear();
    if (playing_ && own_.clip->chunk() != nullptr) {
      // Also true for a voice that got no channel, so a looped one asks again each frame.
      if (!device->IsSounding(own_.channel)) {
        // A clip that became looping after it was started ran out on the mixer: go round again.
        if (own_.looped) {
          device->Release(own_.channel);
          own_.channel = device->Play(own_.clip->chunk(), true, VoiceVolume(own_));
          own_.mixerLoop = true;
        }
      } else if (own_.mixerLoop && !own_.looped) {
        const double left = own_.clip->length() - std::max(0.0, now - own_.start);
        // With 2.75 s left of this pass, the looping channel is told to stop in 2750 ms; rounding
        // up avoids cutting the end early.
        device->Expire(own_.channel, static_cast<int>(std::ceil(left * 1000.0)));
        own_.mixerLoop = false;
      }
    }
    const float level = mute ? 0.0f : volume;
    // Voices start at their current volume, so only changes are sent. The initial -1 forces a send
    // on the first sync.
    if (level != appliedVolume_ || mute != appliedMute_) {
      if (playing_) device->SetVolume(own_.channel, VoiceVolume(own_));
      for (const Voice& v : oneShots_) device->SetVolume(v.channel, VoiceVolume(v));
      appliedVolume_ = level;
      appliedMute_ = mute;
    }
  } else {
    finished_.clear();
  }
  return playing_ || !oneShots_.empty();
}

void AudioSource::DetachFromMixer() {
  own_.channel = {};
  for (Voice& v : oneShots_) v.channel = {};
  finished_.clear();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

}  // namespace upward
