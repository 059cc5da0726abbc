#pragma once
// The finish line of a stage: crossing it scores a point and ends the stage.
#include "platform/Component.h"

namespace upward {

class AudioManager;
class BoxCollider2D;
class GameManager;
class PlayScreens;

class FinishCollide : public Component {
 public:
  GameManager* gameMaster = nullptr;
  PlayScreens* screens = nullptr;
  AudioManager* audioMaster = nullptr;
  BoxCollider2D* box = nullptr;

  void Start() override;
  void OnTriggerEnter2D(Collider2D& other) override;
};

}  // namespace upward
