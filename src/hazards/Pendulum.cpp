#include "hazards/Pendulum.h"

#include <cmath>
#include <numbers>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/physics/Rigidbody2D.h"
#include "screens/UIManager.h"

namespace upward {

void Pendulum::Start() {
  uiMaster = UIManager::Instance();
  rb = gameObject().GetComponent<Rigidbody2D>();
  if (rb == nullptr) {
    Log("Pendulum ", gameObject().Path(), ": no Rigidbody2D, nothing swings");
    return;
  }
  if (!std::isfinite(velocityOffset)) {
    Log("Pendulum ", gameObject().Path(), ": velocityOffset ", velocityOffset,
        " is not a number, using 0");
    velocityOffset = 0.0f;
  }
  rb->SetAngularVelocity(velocityOffset);
}

void Pendulum::Update() {
  if (uiMaster != nullptr && uiMaster->isGamePaused) return;
  Push();
}

float Pendulum::QuaternionZ() const {
  double degrees = std::remainder(static_cast<double>(transform().rotation()), 360.0);
  if (degrees <= -180.0) degrees += 360.0;
  return static_cast<float>(std::sin(degrees * std::numbers::pi / 360.0));
}

void Pendulum::Push() {
  if (rb == nullptr) return;
  const float q = QuaternionZ();
  const float w = rb->angularVelocity();
  // Strict on every side: exactly at rest, at an edge or at the threshold nothing changes, and
  // on the way back towards rest the swing is left to gravity.
  if (q > 0.0f && q < rightPush && w > 0.0f && w < velocityThreshold) {
    rb->SetAngularVelocity(velocityThreshold);
    return;
  }
  if (q < 0.0f && q > leftPush && w < 0.0f && w > -velocityThreshold)
    rb->SetAngularVelocity(-velocityThreshold);
}

}  // namespace upward
