#pragma once
// The loading screen shown through the start; its closing animation runs on "Done".
#include "platform/Component.h"
#include "platform/Task.h"

namespace upward {

class Animator;

class uiLoadingScreen : public Component {
 public:
  Animator* anim = nullptr;

  void Start() override;
  void LoadingDone();
  Task LoadingAnim();
};

}  // namespace upward
