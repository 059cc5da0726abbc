#pragma once
// Switches a collider on and off at a fixed period.
#include "hazards/HazardCycle.h"
#include "hazards/HazardState.h"
#include "platform/Component.h"
#include "platform/Ref.h"

namespace upward {

class BoxCollider2D;

class TurnCollide : public Component, public HazardCycle, public HazardState {
 public:
  // The collider that is switched.
  Ref<BoxCollider2D> box;
  // The switch state; the collider is set to it at every switch.
  bool onEnabled = false;
  // Time between switches, seconds of game time.
  float delay = 1.0f;

  void Start() override;
  void Update() override;

  // Seconds of game time until the switch is back where it began: two switches.
  float CycleLength() const override { return 2.0f * delay; }

  void WriteState(nlohmann::json& into, const StateWriter& write) const override;

  // Seconds since the last switch, for tests and tools.
  float GetTimer() const { return timer; }

 private:
  float timer = 0.0f;
};

}  // namespace upward
