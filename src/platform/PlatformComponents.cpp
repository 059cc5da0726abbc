/*
 * Passes one registry through seven registration calls in a fixed order, render first and video
 * last, so that a single call from the caller covers the component kinds of all seven areas.
 */
#include "platform/PlatformComponents.h"

#include "platform/ComponentRegistry.h"
#include "platform/anim/AnimationComponents.h"
#include "platform/audio/AudioComponents.h"
#include "platform/particles/ParticleComponents.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/render/RenderComponents.h"
#include "platform/ui/UIComponents.h"
#include "platform/video/VideoComponents.h"

namespace upward {

void RegisterPlatformComponents(ComponentRegistry& registry) {
  // Each platform kind adds its registration call here.
  RegisterRenderComponents(registry);
  RegisterParticleComponents(registry);
  RegisterUIComponents(registry);
  RegisterPhysicsComponents(registry);
  RegisterAnimationComponents(registry);
  RegisterAudioComponents(registry);
  RegisterVideoComponents(registry);
}

}  // namespace upward
