#include "platform/PlatformComponents.h"

#include "platform/ComponentRegistry.h"

namespace upward {

void RegisterPlatformComponents(ComponentRegistry& /*registry*/) {
  // Each platform kind adds its registration call here.
}

}  // namespace upward
