/*
 * Binds string names to AudioSource's member pointers in the registry, so its four public settings
 * and its Play and Stop calls can be reached by name.
 */
#include "platform/audio/AudioComponents.h"

#include "platform/ComponentRegistry.h"
#include "platform/audio/AudioSource.h"

namespace upward {

void RegisterAudioComponents(ComponentRegistry& registry) {
  registry.Register<AudioSource>("AudioSource")
      .Field("clip", &AudioSource::clip)
      .Field("loop", &AudioSource::loop)
      .Field("mute", &AudioSource::mute)
      .Field("volume", &AudioSource::volume)
      .Operation("Play", &AudioSource::Play)
      .Operation("Stop", &AudioSource::Stop);
}

}  // namespace upward
