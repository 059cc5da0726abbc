/*
 * Passes a flag to the animator's Move parameter, looking the animator up on demand if Start has
 * not.
 */
#include "world/Rope.h"

#include "platform/GameObject.h"
#include "platform/anim/Animator.h"

namespace upward {

void Rope::Start() { anim = gameObject().GetComponent<Animator>(); }

void Rope::MoveRope(bool act) {
  if (anim == nullptr) anim = gameObject().GetComponent<Animator>();
  if (anim != nullptr) anim->SetBool("Move", act);
}

}  // namespace upward
