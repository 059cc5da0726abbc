/*
 * Offers the listed buttons to the scene's interface system when enabled and withdraws the offer
 * when disabled.
 */
#include "platform/ui/FirstFocus.h"

#include "platform/Scene.h"
#include "platform/ui/UISystem.h"

namespace upward {

void FirstFocus::OnEnable() {
  if (UISystem* ui = scene().GetSystem<UISystem>()) ui->OfferFocus(this, buttons);
}

void FirstFocus::OnDisable() {
  if (UISystem* ui = scene().GetSystem<UISystem>()) ui->WithdrawFocusOffer(this);
}

}  // namespace upward
