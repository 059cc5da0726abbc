/*
 * Flips a flag whenever the timer reaches the delay and copies it to the collider. The flag keeps
 * switching even when no collider is set.
 */
#include "hazards/TurnCollide.h"

#include <cmath>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/physics/BoxCollider2D.h"

namespace upward {

void TurnCollide::Start() {
  if (!std::isfinite(delay)) {
    Log("TurnCollide ", gameObject().Path(), ": delay ", delay, " is not a number, using 0");
    delay = 0.0f;
  }
  if (!box) Log("TurnCollide ", gameObject().Path(), ": no collider to switch");
}

void TurnCollide::Update() {
  timer += scene().time().deltaTime;
  if (timer >= delay) {
    onEnabled = !onEnabled;
    // The collider is written only at a switch, so until the first one it stays as it was
    // configured.
    if (box) box->SetEnabled(onEnabled);
    timer = 0.0f;
  }
}

void TurnCollide::WriteState(nlohmann::json& into, const StateWriter& write) const {
  into["switch"] = {{"timer", write.number(timer)}, {"on", onEnabled}};
}

}  // namespace upward
