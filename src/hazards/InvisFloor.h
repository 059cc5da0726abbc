#pragma once
// A one-way floor: the character passes up through it from below and stands on it from above.
#include "platform/Component.h"
#include "platform/Ref.h"

namespace upward {

class BoxCollider2D;

class InvisFloor : public Component {
 public:
  Ref<BoxCollider2D> box;
  Ref<BoxCollider2D> trigger;

  void Start() override;
  void OnTriggerEnter2D(Collider2D& other) override;
  void OnTriggerExit2D(Collider2D& other) override;

  // Sets the floor from where the character is: solid when it is at or above the floor.
  void InvisTrigger(Collider2D& other);
};

}  // namespace upward
