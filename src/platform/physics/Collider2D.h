#pragma once
// The base of the 2D colliders: a solid or trigger shape carried by the nearest Rigidbody2D on
// its object or above it, or, with none, a static shape that follows its own transform.
#include <cstdint>

#include "platform/Component.h"
#include "platform/Math.h"

class b2Body;
class b2Fixture;

namespace upward {

class PhysicsWorld;
class Rigidbody2D;
class Transform;

// A collider's shape in some frame (the carrying body's, or the world for outlines).
struct ColliderShape2D {
  enum class Kind : std::uint8_t { Box, Circle };
  Kind kind = Kind::Box;
  // Centre of the box or circle.
  Vec2 center{};
  // Half width and half height of a box.
  Vec2 halfExtents{};
  // Rotation of a box, radians counter-clockwise.
  float angle = 0.0f;
  // Radius of a circle.
  float radius = 0.0f;
  bool operator==(const ColliderShape2D&) const = default;
};

class Collider2D : public Component {
 public:
  // Where the shape sits relative to the object's origin, in the object's local units.
  Vec2 offset{};
  // A trigger reports overlaps (OnTriggerEnter2D/Exit2D) and never blocks anything.
  bool isTrigger = false;

  // The body that carries this collider: the nearest live Rigidbody2D on this object or above
  // it; null for a static collider.
  Rigidbody2D* attachedRigidbody() const;
  // True while the collider has a shape in the physics world.
  bool IsInWorld() const { return fixture_ != nullptr; }

  // The shape through a local-to-frame affine; sizes and offsets follow that affine's scale.
  virtual ColliderShape2D ShapeIn(const Affine2D& localToFrame) const = 0;
  // The shape in world coordinates, from the transform as it stands now.
  ColliderShape2D WorldShape() const;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  // The size fields of the shape (a box's size, a circle's radius in x), so the world can tell
  // when they changed without rebuilding the shape every step.
  virtual Vec2 extent() const = 0;

 private:
  friend class PhysicsWorld;

  PhysicsWorld* world_ = nullptr;
  Rigidbody2D* owner_ = nullptr;  // resolved by the world; valid while registered
  b2Body* ownBody_ = nullptr;     // the static body of a collider with no Rigidbody2D
  b2Fixture* fixture_ = nullptr;
  std::uint64_t serial_ = 0;   // names the current fixture, 0 when there is none
  ColliderShape2D applied_{};  // the shape the fixture was built with
  Affine2D frameSeen_{};       // what applied_ was computed from
  Vec2 offsetSeen_{};
  Vec2 extentSeen_{};
  bool appliedTrigger_ = false;
  bool ownerResolved_ = false;
  const Transform* parentSeen_ = nullptr;
  unsigned versionSeen_ = 0;  // transform version the own static body was placed at
  int index_ = -1;            // place in the world's collider list
  bool degenerateLogged_ = false;
};

}  // namespace upward
