#pragma once
// The diamond that opens the next stage and starts the climb; it hides itself when touched.
#include "platform/Component.h"

namespace upward {

class AudioManager;
class BoxCollider2D;
class GameManager;
class PlayScreens;

class Diamond : public Component {
 public:
  GameManager* gameMaster = nullptr;
  PlayScreens* screens = nullptr;
  AudioManager* audioMaster = nullptr;
  BoxCollider2D* box = nullptr;

  void Start() override;
  void OnTriggerEnter2D(Collider2D& other) override;
};

}  // namespace upward
