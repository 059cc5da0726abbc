#pragma once
// The button a keyboard or gamepad player starts from when the object this sits on opens (a
// screen, a panel, an advertisement's close button): the first of the list that a press can
// reach once the interface has been laid out, a list for screens whose first choice depends on
// what they show. Closing the object gives the focus back to where it was before.
#include <vector>

#include "platform/Component.h"
#include "platform/Ref.h"

namespace upward {

class Button;

class FirstFocus : public Component {
 public:
  std::vector<Ref<Button>> buttons;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace upward
