/*
 * Pairs text names with C++ component types and with pointers to their members, so the registry it
 * is handed can tie a string to a type, field or operation. Each type gets one Register call, and
 * the calls chained to it add names for that type.
 */
#include "world/WorldComponents.h"

#include "core/Currency.h"
#include "core/ScoreSystem.h"
#include "effects/ParticleController.h"
#include "platform/ComponentRegistry.h"
#include "world/BackgroundController.h"
#include "world/GameManager.h"
#include "world/PlayFraming.h"
#include "world/PlayerController.h"
#include "world/Rope.h"
#include "world/SkinController.h"
#include "world/StageController.h"

namespace upward {

void RegisterWorldComponents(ComponentRegistry& r) {
  // Name and pointer are separate: renaming a member breaks the build here until the pointer
  // follows, but the compiler never compares the string with it.
  r.Register<GameManager>("GameManager")
      .Field("obstacleParent", &GameManager::obstacleParent)
      .Field("characterParent", &GameManager::characterParent)
      .Field("particleParent", &GameManager::particleParent)
      .Field("backgroundParent", &GameManager::backgroundParent)
      .Field("stageControl", &GameManager::stageControl)
      .Field("skinControl", &GameManager::skinControl)
      .Field("particleControl", &GameManager::particleControl)
      .Field("backgroundControl", &GameManager::backgroundControl)
      .Field("scoreSystem", &GameManager::scoreSystem)
      .Field("currency", &GameManager::currency);
  // Registered by name alone: this function names no field or operation for this type or the next
  // two.
  r.Register<StageController>("StageController");
  r.Register<SkinController>("SkinController");
  r.Register<BackgroundController>("BackgroundController");
  r.Register<PlayerController>("PlayerController")
      .Field("jumpVelocity", &PlayerController::jumpVelocity)
      .Operation("PlayPickupDiamond", &PlayerController::PlayPickupDiamond)
      .Operation("BoxColliderEnabler", &PlayerController::BoxColliderEnabler);
  r.Register<PlayFraming>("PlayFraming").Field("hudMargin", &PlayFraming::hudMargin);
  r.Register<Rope>("Rope").Operation("MoveRope", &Rope::MoveRope);
}

}  // namespace upward
