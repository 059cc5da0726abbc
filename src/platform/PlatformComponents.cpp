#include "platform/PlatformComponents.h"

#include "platform/ComponentRegistry.h"
#include "platform/audio/AudioComponents.h"

namespace upward {

void RegisterPlatformComponents(ComponentRegistry& registry) {
  // Each platform kind adds its registration call here.
  RegisterAudioComponents(registry);
}

}  // namespace upward
