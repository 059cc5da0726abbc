#pragma once
// The turret's shot: flies in a straight line to its target at a constant speed.
#include "platform/Component.h"
#include "platform/Math.h"

namespace upward {

class Bullet : public Component {
 public:
  void Update() override;

  // Sets where the shot flies.
  void SetTarget(Vec2 pos) { target = pos; }
  Vec2 GetTarget() const { return target; }
  float GetSpeed() const { return speed; }

 private:
  Vec2 target{};
  float speed = 5.0f;
};

}  // namespace upward
