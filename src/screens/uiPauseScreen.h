#pragma once
// The pause screen: resume, restart the run, or back to the home screen through the fade.
#include "platform/Component.h"
#include "platform/Ref.h"

namespace upward {

class AudioManager;
class Button;
class UIManager;

class uiPauseScreen : public Component {
 public:
  UIManager* uiMaster = nullptr;
  AudioManager* audioMaster = nullptr;
  Ref<Button> resume;
  Ref<Button> back;
  // Starts the run again from its first stage shown, giving up the one under way.
  Ref<Button> restart;

  void Start() override;
  void Update() override;

  void Resuming();
  void BackToMenu();
  void Restart();
};

}  // namespace upward
