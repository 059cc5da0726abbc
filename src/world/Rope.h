#pragma once
// The rope's small animation driver: the bool parameter "Move".
#include "platform/Component.h"

namespace upward {

class Animator;

class Rope : public Component {
 public:
  Animator* anim = nullptr;

  void Start() override;
  void MoveRope(bool act);
};

}  // namespace upward
