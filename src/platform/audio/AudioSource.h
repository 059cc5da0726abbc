#pragma once
// A sound player on a scene object: one clip of its own (played, stopped, looped) and any number
// of one-shot clips mixed over it. Muting silences it without stopping: the position runs on, so
// unmuting resumes where the sound now is.
#include <vector>

#include "platform/Component.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/MixerDevice.h"

namespace upward {

class AudioSystem;

class AudioSource final : public Component {
 public:
  // The source's own clip; a change takes effect at the next Play.
  AudioClipPtr clip;
  // Repeat the clip without end; may change while it plays.
  bool loop = false;
  // Silence everything this source plays; the sounds keep running.
  bool mute = false;
  // Loudness of everything this source plays, 0 to 1.
  float volume = 1.0f;

  // Plays clip from its start, replacing what the source's own clip was playing. Silent when
  // clip is empty; refused (logged) while the component is not active and enabled.
  void Play();
  // Stops the source's own clip and its one-shots.
  void Stop();
  // Plays c once, mixed over whatever this source is already playing, at volume × volumeScale.
  void PlayOneShot(const AudioClipPtr& c, float volumeScale = 1.0f);

  // True while the source's own clip plays (muted or not).
  bool isPlaying() const;
  // The position in the source's own clip in seconds; 0 when it is not playing.
  double time() const;
  // How many one-shots are still sounding.
  int playingOneShots() const;
  // The position the mixer itself has reached in the source's own clip, in seconds; negative
  // when no device plays it. Trails time() by the output latency.
  double mixerTime() const;

  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class AudioSystem;

  struct Voice {
    AudioClipPtr clip;
    double start = 0.0;  // real time at which position 0 played
    float volumeScale = 1.0f;
    bool looped = false;     // the loop setting the start time was computed for
    bool mixerLoop = false;  // the loop setting the mixer channel was started or last told
    ChannelHandle channel;
  };

  double Now() const;
  AudioSystem* System() const;
  // Drops voices that have ended by now and rebases the own voice on a loop change.
  void Advance(double now) const;
  // Applies the state to the mixer; false once nothing plays any more.
  bool SyncMixer(double now);
  // The mixer is closing: forget channels without touching it.
  void DetachFromMixer();
  void StartVoice(Voice& v, bool loopIt);
  void HaltVoice(Voice& v);
  float VoiceVolume(const Voice& v) const;

  // Reported state is kept up to date lazily, also from the const queries.
  mutable bool playing_ = false;
  mutable Voice own_;
  mutable std::vector<Voice> oneShots_;
  mutable std::vector<ChannelHandle> finished_;  // ended on the clock, to release on the mixer
  float appliedVolume_ = -1.0f;
  bool appliedMute_ = false;
};

}  // namespace upward
