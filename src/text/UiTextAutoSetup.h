#pragma once
// A self-localising label: its object's name is the key of its text in the text database.
#include "platform/Component.h"
#include "platform/Task.h"

namespace upward {

class UiTextAutoSetup : public Component {
 public:
  // First activation: register with the text database and show the current text.
  void Start() override;

  // Registers this label if it is not yet registered, then (re)sets its text from the database;
  // the work runs as a short frame task on the database's label-task owner, so hiding this
  // label's object does not stop it.
  void SetupLabel();

  bool isFirst = true;  // true until the label has registered itself

 private:
  // Sets the text of this object's label to the database's text for the object's name.
  Task _SetupLabel();
};

}  // namespace upward
