/*
 * Turns collider fields into shapes for a given frame and registers each collider with the scene's
 * physics world while it is enabled. WorldShape and the world's own sync both go through the
 * ShapeIn overrides, which take lengths and an angle from the affine's columns. A query for the
 * carrying body uses the owner the world has resolved, or walks up the hierarchy before that.
 */
#include "platform/physics/Collider2D.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody2D.h"

namespace upward {
namespace {

// Scale and rotation of an affine's columns.
struct Axes {
  float sx, sy, angle;
};
Axes AxesOf(const Affine2D& m) {
  // Lengths lose the sign of a mirrored scale: an x scale of -1 gives sx 1 and an angle of half a
  // turn.
  return {std::hypot(m.a, m.b), std::hypot(m.c, m.d), std::atan2(m.b, m.a)};
}

}  // namespace

Rigidbody2D* Collider2D::attachedRigidbody() const {
  if (index_ >= 0 && ownerResolved_) return owner_;
  // Not yet placed in a world: answer from the hierarchy as it stands.
  for (GameObject* o = &gameObject(); o != nullptr; o = o->parentObject()) {
    for (const auto& c : o->components()) {
      auto* rb = dynamic_cast<Rigidbody2D*>(c.get());
      if (rb != nullptr && rb->isActiveAndEnabled()) return rb;
    }
  }
  return nullptr;
}

ColliderShape2D Collider2D::WorldShape() const { return ShapeIn(transform().World()); }

void Collider2D::OnEnable() {
  world_ = PhysicsWorld::Of(*this);
  if (world_ != nullptr) world_->AddCollider(*this);
}

void Collider2D::OnDisable() {
  if (world_ != nullptr) world_->RemoveCollider(*this);
}

ColliderShape2D BoxCollider2D::ShapeIn(const Affine2D& m) const {
  const Axes ax = AxesOf(m);
  ColliderShape2D s;
  s.kind = ColliderShape2D::Kind::Box;
  s.center = m.Apply(offset);
  // A 2 by 1 box under a uniform scale of 3 gets half extents 3 and 1.5.
  s.halfExtents = {std::fabs(size.x) * ax.sx * 0.5f, std::fabs(size.y) * ax.sy * 0.5f};
  s.angle = ax.angle;
  return s;
}

ColliderShape2D CircleCollider2D::ShapeIn(const Affine2D& m) const {
  const Axes ax = AxesOf(m);
  ColliderShape2D s;
  s.kind = ColliderShape2D::Kind::Circle;
  s.center = m.Apply(offset);
  s.radius = std::fabs(radius) * std::max(ax.sx, ax.sy);
  return s;
}

}  // namespace upward
