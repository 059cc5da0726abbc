/*
 * Hands one registry to each game folder's registration function in turn, so a type added inside a
 * folder arrives through that folder's function and needs no change here.
 */
#include "app/GameComponents.h"

#include "core/CoreComponents.h"
#include "effects/EffectComponents.h"
#include "hazards/HazardComponents.h"
#include "screens/ScreenComponents.h"
#include "services/ServicesComponents.h"
#include "text/TextComponents.h"
#include "world/WorldComponents.h"

namespace upward {

void RegisterGameComponents(ComponentRegistry& registry) {
  RegisterTextComponents(registry);
  RegisterCoreComponents(registry);
  RegisterWorldComponents(registry);
  RegisterHazardComponents(registry);
  RegisterEffectComponents(registry);
  RegisterScreenComponents(registry);
  RegisterServicesComponents(registry);
}

}  // namespace upward
