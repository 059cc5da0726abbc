#include "platform/audio/AudioSystem.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/MixerDevice.h"

namespace upward {
namespace {

// Effects are a few seconds, music under a few minutes: anything larger is not one of ours.
constexpr size_t MAX_CLIP_BYTES = 32u << 20;

}  // namespace

AudioSystem::AudioSystem(DataFolder data, bool openDevice) : data_(std::move(data)) {
  if (!openDevice) return;
  MixerDevice::StartOpening();
  deviceOpening_ = true;
}

void AudioSystem::StartOpeningDevice() { MixerDevice::StartOpening(); }

AudioSystem::~AudioSystem() {
  for (const Ref<AudioSource>& source : tracked_) {
    if (source) source->DetachFromMixer();
  }
  // A device still opening is taken and let go, so that it closes with the system as an open one
  // does.
  device();
}

MixerDevice* AudioSystem::device() const {
  if (deviceOpening_) {
    deviceOpening_ = false;
    std::string error;
    device_ = MixerDevice::Acquire(&error);
    if (device_ == nullptr) {
      Log("audio: ", error, "; playing silently");
    } else if (appSilenced_) {
      Mix_MasterVolume(0);
    }
  }
  return device_.get();
}

AudioClipPtr AudioSystem::LoadClip(std::string_view resourcePath) {
  const std::string path(resourcePath);
  if (auto it = cache_.find(path); it != cache_.end()) return it->second;
  AudioClipPtr clip;
  if (!DataFolder::IsSafeRelativePath(path)) {
    Log("audio clip \"", path, "\": not a path inside the data folder");
  } else {
    bool found = false;
    for (const char* ext : {".wav", ".ogg"}) {
      const std::string file = path + ext;
      if (!data_.Exists(file)) continue;
      found = true;
      std::string error;
      auto bytes = data_.Read(file, &error, MAX_CLIP_BYTES);
      if (!bytes) {
        Log("audio clip \"", path, "\": ", error);
      } else {
        // The character after the dot tells the two apart: 'o' for .ogg, 'w' for .wav.
        clip = Decode(path, file, *bytes, ext[1] == 'o');
      }
      // The first file that exists decides: if the .wav cannot be read or decoded, the .ogg is not
      // tried.
      break;
    }
    if (!found) Log("audio clip \"", path, "\": no .wav or .ogg file in the data folder");
  }
  // A null result is stored too, so a failed path is neither read nor logged again, even if the
  // file appears later.
  cache_.emplace(path, clip);
  return clip;
}

AudioClipPtr AudioSystem::Decode(const std::string& resourcePath, const std::string& file,
                                 const std::string& bytes, bool ogg) {
  std::string error;
  std::optional<ClipFormat> format =
      ogg ? ReadOggFormat(bytes, &error) : ReadWavFormat(bytes, &error);
  if (!format || format->frames <= 0) {
    Log("audio clip \"", resourcePath, "\": ", file, ": ", format ? "no samples" : error);
    return nullptr;
  }
  Mix_Chunk* chunk = nullptr;
  if (device() != nullptr) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    chunk = rw != nullptr ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (chunk == nullptr) {
      Log("audio clip \"", resourcePath, "\": ", file, ": ", Mix_GetError());
      return nullptr;
    }
  }
  return std::make_shared<AudioClip>(resourcePath, *format, device_, chunk);
}

void AudioSystem::Track(AudioSource& source) {
  const Ref<AudioSource> ref(&source);
  // One entry per source, however many voices it starts, so each is synced once a frame.
  if (std::find(tracked_.begin(), tracked_.end(), ref) == tracked_.end()) tracked_.push_back(ref);
}

void AudioSystem::SetAppSilenced(bool silenced) {
  appSilenced_ = silenced;
  // The mixer's master volume scales every channel after the sources' own volumes, so the
  // sources keep their state and come back exactly as they were. A device still opening takes
  // the setting when it opens.
  if (!deviceOpening_ && device_ != nullptr) Mix_MasterVolume(silenced ? 0 : MIX_MAX_VOLUME);
}

void AudioSystem::Draw(Scene& scene) {
  const double now = scene.time().realTime;
  // The predicate does the frame's work as well as the filtering, with one time value shared by
  // all sources.
  std::erase_if(tracked_,
                [&](const Ref<AudioSource>& source) { return !source || !source->SyncMixer(now); });
}

}  // namespace upward
