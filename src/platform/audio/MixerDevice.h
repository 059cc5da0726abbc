#pragma once
// The SDL_mixer output device and its pool of mixing channels, shared by every audio system in the
// process: SDL_mixer itself is one global mixer, so this is the one object that stands for it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace upward {

// One sound on one mixer channel; stale once the channel has been handed to another sound.
struct ChannelHandle {
  int channel = -1;
  std::uint32_t generation = 0;
  bool valid() const { return channel >= 0; }
};

class MixerDevice {
 public:
  // Output format asked of the device; the clips are authored at this rate.
  static constexpr int FREQUENCY = 22050;
  static constexpr int OUTPUT_CHANNELS = 2;

  // The open device, opening it on first use; null (with the reason in *error) when no audio
  // device can be opened at all. Takes over an opening StartOpening began, waiting for it.
  static std::shared_ptr<MixerDevice> Acquire(std::string* error);

  // Begins opening the device on a thread of its own and returns at once, so that the caller's
  // next work (a window, a renderer) goes on while the sound system answers. Nothing when the
  // device is open or opening.
  // Called on the main thread once the process environment and SDL's hints are set, since the
  // drivers read them on that thread; no other SDL_mixer call may come before the next Acquire.
  // A page without threads opens at Acquire instead.
  static void StartOpening();

  ~MixerDevice();
  MixerDevice(const MixerDevice&) = delete;
  MixerDevice& operator=(const MixerDevice&) = delete;

  // The device's actual format, which loaded chunks are converted to.
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }
  int bytesPerFrame() const { return bytesPerFrame_; }

  // Starts chunk on a free channel at volume 0..1; loop repeats it without end. An invalid
  // handle when the mixer refuses.
  ChannelHandle Play(Mix_Chunk* chunk, bool loop, float volume);
  void SetVolume(ChannelHandle h, float volume);
  // Lets the sound run on for ms milliseconds more and then stops it.
  void Expire(ChannelHandle h, int ms);
  // Stops the sound now and frees its channel.
  void Halt(ChannelHandle h);
  // Frees the channel for the next sound without cutting what is still in the output buffer.
  void Release(ChannelHandle h);
  // True while the mixer is still playing this sound.
  bool IsSounding(ChannelHandle h) const;
  // Seconds of this sound the mixer has mixed so far (negative for a stale handle).
  double MixedSeconds(ChannelHandle h) const;

 private:
  struct Slot {
    std::uint32_t generation = 0;
    bool reserved = false;
    std::atomic<std::int64_t> framesMixed{0};
    int frameBytes = 4;
  };
  MixerDevice(int frequency, int channels, int bytesPerFrame);
  static void CountMixed(int channel, void* stream, int len, void* udata);
  bool Current(ChannelHandle h) const;
  int FreeChannel();

  int frequency_;
  int channels_;
  int bytesPerFrame_;
  std::vector<std::unique_ptr<Slot>> slots_;
};

}  // namespace upward
