#pragma once
// A 2D rigid body: moves its object under gravity, velocities and contacts. Colliders on its
// object and on objects below it (down to the next Rigidbody2D) form its shape.
#include <string>

#include "platform/Component.h"
#include "platform/FieldCodec.h"
#include "platform/Math.h"

class b2Body;

namespace upward {

class PhysicsWorld;

// How a body takes part in the simulation.
enum class RigidbodyType2D : int {
  Dynamic = 0,    // moved by gravity, velocity and contacts
  Kinematic = 1,  // moved only by its velocity or its animated transform; pushes dynamic bodies
  Static = 2,     // never moves by itself
};

class Rigidbody2D final : public Component {
 public:
  // Dynamic, kinematic or static; may be changed at any time.
  RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
  // Multiplies the world's gravity for this body.
  float gravityScale = 1.0f;
  // Total mass, whatever the colliders' areas; must be above 0.
  float mass = 1.0f;
  // Linear and angular damping (per second).
  float drag = 0.0f;
  float angularDrag = 0.0f;
  // Constraints that hold exactly: the frozen coordinate keeps its value bit for bit.
  bool freezePositionX = false;
  bool freezePositionY = false;
  bool freezeRotation = false;

  // Linear velocity, world units per second.
  Vec2 velocity() const;
  void SetVelocity(Vec2 v);
  // Angular velocity, degrees per second, counter-clockwise positive.
  float angularVelocity() const;
  void SetAngularVelocity(float degreesPerSecond);
  // Pushes the body for the next step (world units: mass × units / s²).
  void AddForce(Vec2 force);
  // Wakes a sleeping body.
  void WakeUp();
  // True while the body exists in a physics world.
  bool IsSimulated() const { return body_ != nullptr; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;

  PhysicsWorld* world_ = nullptr;
  b2Body* body_ = nullptr;
  int index_ = -1;
  // What was last handed to the body, so changed fields are noticed.
  RigidbodyType2D appliedType_ = RigidbodyType2D::Dynamic;
  float appliedGravityScale_ = 1.0f;
  float appliedMass_ = 1.0f;
  float appliedDrag_ = 0.0f;
  float appliedAngularDrag_ = 0.0f;
  bool appliedFreezeX_ = false;
  bool appliedFreezeY_ = false;
  bool appliedFreezeRotation_ = false;
  bool massDirty_ = true;
  // Velocity kept while there is no body yet.
  Vec2 pendingVelocity_{};
  float pendingAngularVelocity_ = 0.0f;  // radians per second
  Vec2 pendingForce_{};
  // The pose last written to (or read from) the transform, and that transform's version then.
  Vec2 poseSeenPosition_{};
  float poseSeenAngle_ = 0.0f;  // radians
  unsigned versionSeen_ = 0;
  // The values the frozen coordinates hold.
  Vec2 frozenPosition_{};
  // A kinematic body being driven to its animated transform over the next steps.
  bool driven_ = false;
  float driveTimeLeft_ = 0.0f;
  bool movedBetweenFrames_ = false;
  unsigned versionAtFrameStart_ = 0;
  Vec2 drivenTarget_{};
  float drivenTargetAngle_ = 0.0f;  // radians
  float drivenTargetDegrees_ = 0.0f;
  Vec2 drivenKeptVelocity_{};
  float drivenKeptAngular_ = 0.0f;
  bool badMassLogged_ = false;
};

// Body types read from templates as "Dynamic", "Kinematic", "Static" or 0, 1, 2.
template <>
struct FieldCodec<RigidbodyType2D> {
  static bool Read(const nlohmann::json& j, RigidbodyType2D& out, FieldContext& ctx);
};

}  // namespace upward
