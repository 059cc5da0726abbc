#include "core/GameComponents.h"

#include "platform/ComponentRegistry.h"
#include "text/TextComponents.h"

namespace upward {

void RegisterGameComponents(ComponentRegistry& registry) {
  RegisterTextComponents(registry);
  // Each subsystem's components are added here as they are written.
}

}  // namespace upward
