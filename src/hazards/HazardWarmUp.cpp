/*
 * Collects the turrets below the stage, with true taking in those on hidden objects, and gives
 * each the same flag.
 */
#include "hazards/HazardWarmUp.h"

#include <vector>

#include "hazards/Turret.h"
#include "platform/GameObject.h"

namespace upward {

void SetStageWarmUp(GameObject& stage, bool on) {
  std::vector<Turret*> turrets;
  stage.GetComponentsInChildren<Turret>(turrets, true);
  for (Turret* t : turrets) t->SetWarmUp(on);
}

}  // namespace upward
