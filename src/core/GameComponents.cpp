#include "core/GameComponents.h"

#include "platform/ComponentRegistry.h"

namespace upward {

void RegisterGameComponents(ComponentRegistry& /*registry*/) {
  // Each subsystem's components are added here as they are written.
}

}  // namespace upward
