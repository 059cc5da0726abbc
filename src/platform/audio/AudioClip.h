#pragma once
// A loaded sound: what a resource path under "Audio/" names, decoded once and shared by every
// source that plays it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/FieldCodec.h"

struct Mix_Chunk;

namespace upward {

class MixerDevice;

// What a clip's file says about its sound, read without an audio device.
struct ClipFormat {
  int frequency = 0;
  int channels = 0;
  std::int64_t frames = 0;  // samples per channel
  double length() const { return frequency > 0 ? static_cast<double>(frames) / frequency : 0.0; }
};

// Reads the format of a RIFF/WAVE file (PCM or IEEE float); nullopt with *error for anything else.
std::optional<ClipFormat> ReadWavFormat(std::string_view bytes, std::string* error);
// Reads the format of an Ogg Vorbis file from its headers and last page; nullopt with *error.
std::optional<ClipFormat> ReadOggFormat(std::string_view bytes, std::string* error);

class AudioClip {
 public:
  // A clip of the given format, playable on device when chunk is given (owned from then on).
  AudioClip(std::string resourcePath, ClipFormat format, std::shared_ptr<MixerDevice> device,
            Mix_Chunk* chunk);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  // The resource path it was loaded by, as "Audio/SFX/button_sfx".
  const std::string& resourcePath() const { return resourcePath_; }
  // Length in seconds.
  double length() const { return format_.length(); }
  const ClipFormat& format() const { return format_; }
  // The decoded sound in the device's format; null when no device is open (the clip stays silent).
  Mix_Chunk* chunk() const { return chunk_; }

 private:
  std::string resourcePath_;
  ClipFormat format_;
  std::shared_ptr<MixerDevice> device_;  // kept open as long as its chunk exists
  Mix_Chunk* chunk_;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

// A clip field in a template is its resource path (or null for none); it is loaded through the
// scene's audio system when the template is built. A path that names no clip leaves it empty,
// logged by the loader.
template <>
struct FieldCodec<AudioClipPtr> {
  static bool Read(const nlohmann::json& j, AudioClipPtr& out, FieldContext& ctx);
};

}  // namespace upward
