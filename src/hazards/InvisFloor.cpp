/*
 * Switches a solid box on or off by the character's height each time the Player enters or leaves a
 * separate trigger.
 */
#include "hazards/InvisFloor.h"

#include <cmath>

#include "platform/GameObject.h"
#include "platform/physics/BoxCollider2D.h"

namespace upward {

void InvisFloor::Start() {
  if (trigger) trigger->isTrigger = true;
  if (box) {
    box->isTrigger = false;
    // Starts open, so the floor blocks nothing until the first contact with the trigger.
    box->SetEnabled(false);
  }
}

void InvisFloor::OnTriggerEnter2D(Collider2D& other) {
  if (other.gameObject().CompareTag("Player")) InvisTrigger(other);
}

void InvisFloor::OnTriggerExit2D(Collider2D& other) {
  if (other.gameObject().CompareTag("Player")) InvisTrigger(other);
}

void InvisFloor::InvisTrigger(Collider2D& other) {
  const float d = other.transform().position().y - transform().position().y;
  if (std::isnan(d) || !box) return;
  // Compares the two objects' positions: with the floor at y = 3, a character at 3.2 finds it
  // solid and one at 2.9 passes.
  box->SetEnabled(d >= 0.0f);
}

}  // namespace upward
