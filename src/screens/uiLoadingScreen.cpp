/*
 * Plays the loading screen's closing animation and gives it time to finish.
 */
#include "screens/uiLoadingScreen.h"

#include "platform/GameObject.h"
#include "platform/anim/Animator.h"

namespace upward {

void uiLoadingScreen::Start() { anim = gameObject().GetComponent<Animator>(); }

void uiLoadingScreen::LoadingDone() {
  // Covers a call that comes before Start.
  if (anim == nullptr) anim = gameObject().GetComponent<Animator>();
  if (anim != nullptr) anim->SetBool("Done", true);
}

Task uiLoadingScreen::LoadingAnim() {
  LoadingDone();
  // Whoever awaits this continues 0.65 game seconds after the flag is set.
  co_await GameSeconds{0.65};
}

}  // namespace upward
