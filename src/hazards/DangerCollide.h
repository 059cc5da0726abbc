#pragma once
// A deadly area: the character dies when it enters it.
#include "platform/Component.h"
#include "platform/Task.h"

namespace upward {

class AudioManager;
class BoxCollider2D;
class GameManager;

class DangerCollide : public Component {
 public:
  GameManager* gameMaster = nullptr;
  AudioManager* audioMaster = nullptr;
  BoxCollider2D* box = nullptr;

  void Start() override;
  void OnTriggerEnter2D(Collider2D& other) override;
  // A deadly area hidden during its death wait (a shot withdrawn, a gravity shot's lifetime
  // ending) hands the rest of the wait to the game controller, so the run still ends.
  void OnDisable() override;

  // Switches the deadly area on or off; called by name from hazard animations.
  void BoxTriggerEnabler(bool act);
  Task Delay();

  // True from a deadly contact until this area's wait has ended or been handed on.
  bool IsDeathPending() const { return deathPending; }

 private:
  bool deathPending = false;
  double deathDue = 0.0;  // game time at which the wait ends
};

}  // namespace upward
