#pragma once
// A rectangular collider.
#include "platform/physics/Collider2D.h"

namespace upward {

class BoxCollider2D final : public Collider2D {
 public:
  // Width and height in the object's local units (scaled by its transform).
  Vec2 size{1.0f, 1.0f};

  ColliderShape2D ShapeIn(const Affine2D& localToFrame) const override;

 protected:
  Vec2 extent() const override { return size; }
};

}  // namespace upward
