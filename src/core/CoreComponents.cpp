/*
 * Binds three component types to text names in the registry it is given, and binds GameManager's
 * ten reference fields to member pointers under their own names. RegisterCore in
 * GameComponents.cpp holds the same list, so a field added to or renamed in one has to be changed
 * in the other.
 */
#include "core/CoreComponents.h"

#include "core/Currency.h"
#include "core/GameManager.h"
#include "core/ScoreSystem.h"
#include "effects/ParticleController.h"
#include "platform/ComponentRegistry.h"
#include "world/BackgroundController.h"
#include "world/SkinController.h"
#include "world/StageController.h"

namespace upward {

void RegisterCoreComponents(ComponentRegistry& r) {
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
  r.Register<ScoreSystem>("ScoreSystem");
  // A registered value for coin would not last: Start overwrites it with the stored balance.
  r.Register<Currency>("Currency");
}

}  // namespace upward
