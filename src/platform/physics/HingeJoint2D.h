#pragma once
// A hinge: pins a point of this object's Rigidbody2D to a point of another body or of the world,
// leaving rotation about it free (a revolute joint).
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"

class b2Joint;

namespace upward {

class PhysicsWorld;
class Rigidbody2D;

class HingeJoint2D final : public Component {
 public:
  // The hinge point in this object's local coordinates (scaled by its transform).
  Vec2 anchor{};
  // The body hinged to; empty to hinge to a fixed point of the world.
  Ref<Rigidbody2D> connectedBody;
  // The hinge point on connectedBody in its object's local coordinates, or a world point when
  // there is no connected body.
  Vec2 connectedAnchor{};
  // When true, connectedAnchor is computed once, the first time the hinge is made, so that it
  // sits where the anchor is at that moment.
  bool autoConfigureConnectedAnchor = true;
  // Limits of the joint angle (degrees, relative to the angle when the hinge was made).
  bool useLimits = false;
  float lowerAngle = 0.0f;
  float upperAngle = 0.0f;

  // True while the hinge exists in the physics world.
  bool IsConnected() const { return joint_ != nullptr; }
  // Current joint angle, degrees.
  float jointAngle() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;

  PhysicsWorld* world_ = nullptr;
  b2Joint* joint_ = nullptr;
  int index_ = -1;
  bool configured_ = false;
  // What the joint was built from, so changed fields rebuild it.
  Vec2 appliedAnchor_{};
  Vec2 appliedConnectedAnchor_{};
  const Rigidbody2D* appliedConnected_ = nullptr;
  bool appliedLimits_ = false;
  float appliedLower_ = 0.0f;
  float appliedUpper_ = 0.0f;
};

}  // namespace upward
