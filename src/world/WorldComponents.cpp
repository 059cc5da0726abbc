/*
 * Ties each component class of the stage world to a string name, and exposes chosen fields and
 * operations by name as well. The strings are independent of the C++ identifiers, so renaming a
 * class or method leaves them unchanged.
 */
#include "world/WorldComponents.h"

#include "platform/ComponentRegistry.h"
#include "world/BackgroundController.h"
#include "world/PlayFraming.h"
#include "world/PlayerController.h"
#include "world/Rope.h"
#include "world/SkinController.h"
#include "world/StageController.h"

namespace upward {

void RegisterWorldComponents(ComponentRegistry& r) {
  r.Register<StageController>("StageController");
  r.Register<SkinController>("SkinController");
  r.Register<BackgroundController>("BackgroundController");
  r.Register<PlayerController>("PlayerController")
      .Field("jumpVelocity", &PlayerController::jumpVelocity)
      .Operation("PlayPickupDiamond", &PlayerController::PlayPickupDiamond)
      .Operation("BoxColliderEnabler", &PlayerController::BoxColliderEnabler);
  // The 16 set in the class is the margin wherever this field is not given another value.
  r.Register<PlayFraming>("PlayFraming").Field("hudMargin", &PlayFraming::hudMargin);
  r.Register<Rope>("Rope").Operation("MoveRope", &Rope::MoveRope);
}

}  // namespace upward
