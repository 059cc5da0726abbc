#pragma once
// A round collider.
#include "platform/physics/Collider2D.h"

namespace upward {

class CircleCollider2D final : public Collider2D {
 public:
  // Radius in the object's local units, scaled by the larger axis of its transform's scale.
  float radius = 0.5f;

  ColliderShape2D ShapeIn(const Affine2D& localToFrame) const override;

 protected:
  Vec2 extent() const override { return {radius, 0.0f}; }
};

}  // namespace upward
