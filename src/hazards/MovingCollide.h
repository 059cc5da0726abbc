#pragma once
// A solid block that slides along x: it stops when it bumps into anything, waits, then slides
// back the other way.
#include "hazards/HazardCycle.h"
#include "hazards/HazardState.h"
#include "platform/Component.h"

namespace upward {

class BoxCollider2D;
class Rigidbody2D;

class MovingCollide : public Component, public HazardCycle, public HazardState {
 public:
  // Sliding speed, world units per second (0.5 to 5).
  float speed = 1.0f;
  // The wait at each stop, seconds of game time.
  float delay = 0.0f;
  // The current direction; the configured value is the first one.
  bool isGoingLeft = false;

  void Start() override;
  void Update() override;
  void OnCollisionEnter2D(const Collision2D& collision) override;

  // Seconds of game time of one shuttle there and back between the nearest solid boxes beside
  // it at its height (its stops), waits included; 0 when it has no stop on one side.
  float CycleLength() const override;

  void WriteState(nlohmann::json& into, const StateWriter& write) const override;

  // Read-only views for tests and tools.
  float GetTimer() const { return timer; }
  bool IsMoving() const { return isMoving; }

 private:
  BoxCollider2D* box = nullptr;
  Rigidbody2D* rb = nullptr;
  float timer = 0.0f;
  bool isMoving = true;
};

}  // namespace upward
