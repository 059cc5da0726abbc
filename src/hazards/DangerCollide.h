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

  // Switches the deadly area on or off; called by name from hazard animations.
  void BoxTriggerEnabler(bool act);
  Task Delay();
};

}  // namespace upward
