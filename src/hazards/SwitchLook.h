#pragma once
// The look of a switching collider: its sprite shows off, a warning shortly before it switches
// on, and on, always after the collider's real state, so what the player sees is what kills.
#include "platform/Component.h"
#include "platform/Ref.h"

namespace upward {

class SpriteRenderer;
class TurnCollide;

class SwitchLook : public Component {
 public:
  // The switch whose collider this shows.
  Ref<TurnCollide> turn;
  // The sprite whose frame is set: 0 off, 1 warning, 2 on.
  Ref<SpriteRenderer> sprite;
  // Seconds of game time before switching on during which the warning shows.
  float warning = 0.3f;

  static constexpr int OFF_FRAME = 0;
  static constexpr int WARNING_FRAME = 1;
  static constexpr int ON_FRAME = 2;

  void Update() override;
  // The frame the switch's state calls for now.
  int Frame() const;
};

}  // namespace upward
