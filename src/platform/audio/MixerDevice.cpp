#include "platform/audio/MixerDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

namespace upward {
namespace {

// FreeChannel doubles the pool on demand: 16, 32, 64, 128, 256.
constexpr int INITIAL_CHANNELS = 16;
constexpr int MAX_CHANNELS = 256;
constexpr int BUFFER_FRAMES = 1024;

// The one open device, if any holder still keeps it.
std::weak_ptr<MixerDevice>& OpenDevice() {
  // Weak, so the device closes with its last holder and a later Acquire opens a new one.
  static std::weak_ptr<MixerDevice> device;
  return device;
}

// Opens SDL_mixer's output on SDL's started audio subsystem; false with *error when it cannot.
bool OpenMixer(std::string* error) {
  if (Mix_OpenAudio(MixerDevice::FREQUENCY, AUDIO_S16SYS, MixerDevice::OUTPUT_CHANNELS,
                    BUFFER_FRAMES) == 0)
    return true;
  *error = std::string("cannot open an audio device: ") + SDL_GetError();
  return false;
}

// SDL's audio subsystem, started on the main thread, and SDL_mixer's output opened on it, on a
// thread of its own when there is one.
struct Opening {
  bool audioStarted = false;
  std::thread thread;
  // Written on the thread, read once it is joined.
  bool opened = false;
  std::string error;

  void Finish() {
    if (thread.joinable()) thread.join();
  }
  // What nobody took over (an app that failed to start before it needed sound) is closed here.
  ~Opening() {
    Finish();
    if (opened) Mix_CloseAudio();
    if (audioStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
};

std::unique_ptr<Opening> BeginOpening(bool onThread) {
  auto opening = std::make_unique<Opening>();
  // The subsystem starts on the calling thread, as SDL's other subsystems do: SDL counts them
  // without a lock.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    opening->error = std::string("cannot start SDL audio: ") + SDL_GetError();
    return opening;
  }
  opening->audioStarted = true;
  Opening* o = opening.get();
#ifndef __EMSCRIPTEN__
  if (onThread) {
    try {
      opening->thread = std::thread([o] { o->opened = OpenMixer(&o->error); });
      return opening;
    } catch (const std::system_error&) {
      // A system out of threads opens it here, as without the head start.
    }
  }
#else
  (void)onThread;
#endif
  o->opened = OpenMixer(&o->error);
  return opening;
}

// The opening StartOpening began, until an Acquire takes it over.
std::unique_ptr<Opening>& PendingOpening() {
  static std::unique_ptr<Opening> opening;
  return opening;
}

// An opening that found no device keeps SDL's audio subsystem started until the process ends:
// stopping it waits for ALSA's device watch, which sleeps a tenth of a second at a time, and that
// wait would fall on a frame.
std::unique_ptr<Opening>& FailedOpening() {
  static std::unique_ptr<Opening> opening;
  return opening;
}

int ToMixVolume(float volume) {
  // std::clamp would let a NaN through to lround. In range, 0.5 of MIX_MAX_VOLUME (128) gives 64.
  if (!std::isfinite(volume)) return 0;
  return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

void MixerDevice::StartOpening() {
#ifndef __EMSCRIPTEN__
  if (!OpenDevice().expired() || PendingOpening() != nullptr) return;
  PendingOpening() = BeginOpening(true);
#endif
}

std::shared_ptr<MixerDevice> MixerDevice::Acquire(std::string* error) {
  if (auto open = OpenDevice().lock()) return open;
  std::unique_ptr<Opening> opening = std::move(PendingOpening());
  if (opening == nullptr) opening = BeginOpening(false);
  opening->Finish();
  if (!opening->opened) {
    if (error != nullptr) *error = opening->error;
    // One failed opening is kept; a later one lets its start go at once, the subsystem staying
    // up for the kept one.
    if (opening->audioStarted && FailedOpening() == nullptr) FailedOpening() = std::move(opening);
    return nullptr;
  }
  // From here the device below owns the mixer and the subsystem.
  opening->opened = false;
  opening->audioStarted = false;
  int frequency = 0;
  int channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&frequency, &format, &channels);
  const int bytesPerFrame = std::max(1, static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) * channels);
  std::shared_ptr<MixerDevice> device(new MixerDevice(frequency, channels, bytesPerFrame));
  OpenDevice() = device;
  return device;
}

MixerDevice::MixerDevice(int frequency, int channels, int bytesPerFrame)
    : frequency_(frequency), channels_(channels), bytesPerFrame_(bytesPerFrame) {
  Mix_AllocateChannels(INITIAL_CHANNELS);
  // Slot i belongs to channel i. Slots are held by pointer because the audio thread keeps their
  // addresses while the vector grows.
  for (int i = 0; i < INITIAL_CHANNELS; ++i) slots_.push_back(std::make_unique<Slot>());
  Mix_Volume(-1, MIX_MAX_VOLUME);
}

MixerDevice::~MixerDevice() {
  Mix_HaltChannel(-1);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerDevice::CountMixed(int /*channel*/, void* /*stream*/, int len, void* udata) {
  // Runs on the audio thread: touches only the slot's counter.
  Slot* slot = static_cast<Slot*>(udata);
  // With 4-byte frames, 4096 bytes count as 1024. Relaxed order is enough, as no other data
  // depends on the counter.
  slot->framesMixed.fetch_add(len / slot->frameBytes, std::memory_order_relaxed);
}

// Tries a quiet unreserved channel, then a larger pool, and only at MAX_CHANNELS takes a released
// channel whose tail still plays. Returns -1 when all are reserved.
int MixerDevice::FreeChannel() {
  // Prefer a channel whose last sound has fully left the mixer, so no tail is cut.
  int fallback = -1;
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i]->reserved) continue;
    if (Mix_Playing(static_cast<int>(i)) == 0) return static_cast<int>(i);
    if (fallback < 0) fallback = static_cast<int>(i);
  }
  if (slots_.size() < static_cast<size_t>(MAX_CHANNELS)) {
    const int next = static_cast<int>(slots_.size());
    const int grown = std::min(MAX_CHANNELS, next * 2);
    Mix_AllocateChannels(grown);
    while (slots_.size() < static_cast<size_t>(grown)) slots_.push_back(std::make_unique<Slot>());
    return next;
  }
  return fallback;
}

ChannelHandle MixerDevice::Play(Mix_Chunk* chunk, bool loop, float volume) {
  if (chunk == nullptr) return {};
  const int channel = FreeChannel();
  if (channel < 0) return {};
  Slot& slot = *slots_[static_cast<size_t>(channel)];
  // Halting also removes the old sound's effect, so the audio thread no longer uses the slot while
  // its counter and frame size are reset.
  Mix_HaltChannel(channel);
  slot.framesMixed.store(0, std::memory_order_relaxed);
  slot.frameBytes = bytesPerFrame_;
  Mix_Volume(channel, ToMixVolume(volume));
  if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) return {};
  // The mixer drops a channel's effects when its sound ends, so the counter goes on per sound.
  Mix_RegisterEffect(channel, &MixerDevice::CountMixed, nullptr, &slot);
  slot.reserved = true;
  // Makes older handles stale: after a reuse raises generation 7 to 8, a late Halt carrying 7 does
  // nothing.
  ++slot.generation;
  return {channel, slot.generation};
}

bool MixerDevice::Current(ChannelHandle h) const {
  return h.channel >= 0 && static_cast<size_t>(h.channel) < slots_.size() &&
         slots_[static_cast<size_t>(h.channel)]->generation == h.generation &&
         slots_[static_cast<size_t>(h.channel)]->reserved;
}

void MixerDevice::SetVolume(ChannelHandle h, float volume) {
  if (Current(h)) Mix_Volume(h.channel, ToMixVolume(volume));
}

void MixerDevice::Expire(ChannelHandle h, int ms) {
  // SDL_mixer takes 0 or less as "no expiry", which would leave a looping channel running, hence
  // the minimum of 1.
  if (Current(h)) Mix_ExpireChannel(h.channel, std::max(1, ms));
}

void MixerDevice::Halt(ChannelHandle h) {
  if (!Current(h)) return;
  Mix_HaltChannel(h.channel);
  slots_[static_cast<size_t>(h.channel)]->reserved = false;
}

void MixerDevice::Release(ChannelHandle h) {
  // The sound plays on, but its handle is stale from here, so later volume changes no longer reach
  // it.
  if (Current(h)) slots_[static_cast<size_t>(h.channel)]->reserved = false;
}

bool MixerDevice::IsSounding(ChannelHandle h) const {
  return Current(h) && Mix_Playing(h.channel) != 0;
}

double MixerDevice::MixedSeconds(ChannelHandle h) const {
  if (!Current(h) || frequency_ <= 0) return -1.0;
  const auto frames =
      slots_[static_cast<size_t>(h.channel)]->framesMixed.load(std::memory_order_relaxed);
  // 44100 frames at 22050 Hz give 2 s. A looping sound keeps counting across passes, so callers
  // fold the result by clip length.
  return static_cast<double>(frames) / frequency_;
}

}  // namespace upward
