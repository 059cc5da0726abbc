#pragma once
// Puts the world object it sits on at the world point under an interface element's centre each
// time it is enabled, so a world effect (a burst of particles) starts at that element whatever
// the screen's shape and the world's framing. List it before the effect, which starts in its own
// OnEnable.
#include "platform/Component.h"
#include "platform/Ref.h"

namespace upward {

class RectTransform;

class WorldPin : public Component {
 public:
  // The element to start at.
  Ref<RectTransform> target;

  void OnEnable() override;
};

}  // namespace upward
