#pragma once
// Keeps a physics-driven pendulum swinging: moving outward near its rest position and too slow,
// it is given a minimum angular speed.
#include "hazards/HazardCycle.h"
#include "platform/Component.h"

namespace upward {

class PlayScreens;
class Rigidbody2D;

class Pendulum : public Component, public HazardCycle {
 public:
  // Lower edge of the boost zone, in quaternion-z units (negative).
  float leftPush = -0.2f;
  // Upper edge of the boost zone, in quaternion-z units (positive).
  float rightPush = 0.2f;
  // Minimum outward angular speed inside the zone, degrees per second.
  float velocityThreshold = 90.0f;
  // Angular velocity given at first activation, degrees per second.
  float velocityOffset = 0.0f;

  void Start() override;
  void Update() override;

  // Seconds of one swing there and back, as a rigid pendulum of its deadly bob swings when
  // small; 0 when it has no bob or no gravity.
  float CycleLength() const override;

  // The boost rule, once: raises an outward angular speed inside the zone to the threshold.
  void Push();

  // The z of the object's world rotation as a unit quaternion: sin(angle / 2), the angle taken
  // in (-180, 180] degrees, so 0 at rest, positive counter-clockwise.
  float QuaternionZ() const;

 private:
  PlayScreens* screens_ = nullptr;
  Rigidbody2D* rb = nullptr;
};

}  // namespace upward
