/*
 * Works out a sound's sample rate, channel count and frame count straight from WAV or Ogg Vorbis
 * bytes, and ties a decoded SDL_mixer chunk to the device it belongs to. The two readers check
 * bounds before they touch the bytes and return nullopt with a reason when the data does not fit.
 * AudioClip owns its chunk and frees it on destruction, while the field codec turns a template's
 * path into a shared clip through the scene's AudioSystem.
 */
#include "platform/audio/AudioClip.h"

#include <SDL_mixer.h>

#include <cstring>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/audio/AudioSystem.h"

namespace upward {
namespace {

// The caller must ensure that four bytes exist at this offset. Going through unsigned char stops
// bytes of 0x80 and above from being sign-extended: 44 AC 00 00 gives 44100.
std::uint32_t Le32(std::string_view b, size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

std::uint16_t Le16(std::string_view b, size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    static_cast<unsigned char>(b[at + 1]) << 8);
}

std::optional<ClipFormat> Fail(std::string* error, const char* why) {
  if (error != nullptr) *error = why;
  return std::nullopt;
}

}  // namespace

std::optional<ClipFormat> ReadWavFormat(std::string_view b, std::string* error) {
  if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") {
    return Fail(error, "not a RIFF/WAVE file");
  }
  int channels = 0;
  int frequency = 0;
  int blockAlign = 0;
  size_t at = 12;
  // Walks the chunks in order and steps over unknown ones. The format must come before the data,
  // because blockAlign is needed to count frames.
  while (at + 8 <= b.size()) {
    const std::string_view id = b.substr(at, 4);
    const std::uint32_t size = Le32(b, at + 4);
    const size_t body = at + 8;
    if (id == "fmt ") {
      if (size < 16 || body + 16 > b.size()) return Fail(error, "truncated format chunk");
      const std::uint16_t tag = Le16(b, body);
      if (tag != 1 && tag != 3 && tag != 0xFFFE) return Fail(error, "not PCM or float samples");
      channels = Le16(b, body + 2);
      frequency = static_cast<int>(Le32(b, body + 4));
      blockAlign = Le16(b, body + 12);
      if (channels < 1 || channels > 8 || frequency < 1000 || frequency > 384000 ||
          blockAlign < 1) {
        return Fail(error, "format out of range");
      }
    } else if (id == "data") {
      if (blockAlign == 0) return Fail(error, "data before format");
      if (body + size > b.size()) return Fail(error, "truncated data chunk");
      ClipFormat f;
      f.frequency = frequency;
      f.channels = channels;
      // Block align is the byte size of one frame across all channels, so 176400 bytes at 4 per
      // frame make 44100 frames.
      f.frames = static_cast<std::int64_t>(size / static_cast<std::uint32_t>(blockAlign));
      return f;
    }
    // RIFF pads odd-sized chunks to an even length: a size of 5 advances by 6.
    at = body + size + (size & 1u);
  }
  return Fail(error, "no data chunk");
}

std::optional<ClipFormat> ReadOggFormat(std::string_view b, std::string* error) {
  // First page: the Vorbis identification packet; last page: the total granule (frame) count.
  if (b.size() < 58 || b.substr(0, 4) != "OggS") return Fail(error, "not an Ogg file");
  const size_t segments = static_cast<unsigned char>(b[26]);
  const size_t packet = 27 + segments;
  if (packet + 16 > b.size() || b[packet] != 1 || b.substr(packet + 1, 6) != "vorbis") {
    return Fail(error, "not Ogg Vorbis");
  }
  ClipFormat f;
  f.channels = static_cast<unsigned char>(b[packet + 11]);
  f.frequency = static_cast<int>(Le32(b, packet + 12));
  if (f.channels < 1 || f.frequency < 1000 || f.frequency > 384000) {
    return Fail(error, "format out of range");
  }
  // Searches backwards so that the first match is the last page, whose granule position gives the
  // total frames.
  for (size_t at = b.size() - 4; at-- > 0;) {
    if (at + 14 <= b.size() && b.substr(at, 4) == "OggS") {
      const std::uint64_t granule = static_cast<std::uint64_t>(Le32(b, at + 6)) |
                                    static_cast<std::uint64_t>(Le32(b, at + 10)) << 32;
      if (granule > (1ull << 40)) return Fail(error, "bad granule position");
      f.frames = static_cast<std::int64_t>(granule);
      return f;
    }
  }
  return Fail(error, "no last page");
}

AudioClip::AudioClip(std::string resourcePath, ClipFormat format,
                     std::shared_ptr<MixerDevice> device, Mix_Chunk* chunk)
    : resourcePath_(std::move(resourcePath)),
      format_(format),
      device_(std::move(device)),
      chunk_(chunk) {}

AudioClip::~AudioClip() {
  // Runs before device_ is released, so the device is still held while the chunk is freed.
  if (chunk_ != nullptr) Mix_FreeChunk(chunk_);
}

bool FieldCodec<AudioClipPtr>::Read(const nlohmann::json& j, AudioClipPtr& out, FieldContext& ctx) {
  if (j.is_null()) {
    out = nullptr;
    return true;
  }
  if (!j.is_string()) {
    ctx.error = "expected a clip resource path";
    return false;
  }
  // Leaves out untouched and accepts any string, since there is no scene to load from.
  if (ctx.self == nullptr) return true;  // only checking the template
  AudioSystem* audio = ctx.self->scene().GetSystem<AudioSystem>();
  out = audio != nullptr ? audio->LoadClip(j.get<std::string>()) : nullptr;
  return true;
}

}  // namespace upward
