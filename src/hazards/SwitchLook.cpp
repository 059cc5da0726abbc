/*
 * Each update derives the sprite frame afresh from the switch, keeping no state of its own.
 */
#include "hazards/SwitchLook.h"

#include "hazards/TurnCollide.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/render/SpriteRenderer.h"

namespace upward {

int SwitchLook::Frame() const {
  if (!turn) return OFF_FRAME;
  const bool on = turn->box ? turn->box->enabled() : turn->onEnabled;
  if (on) return ON_FRAME;
  // With a delay of 1 and a warning of 0.3, the warning frame starts once the timer reaches about
  // 0.7.
  return turn->delay - turn->GetTimer() <= warning ? WARNING_FRAME : OFF_FRAME;
}

void SwitchLook::Update() {
  if (sprite) sprite->SetFrame(Frame());
}

}  // namespace upward
