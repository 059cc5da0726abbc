/*
 * Start and later SetupLabel calls both start a task that looks up the object's name and writes
 * the text to its Text component.
 */
#include "text/UiTextAutoSetup.h"

#include "platform/GameObject.h"
#include "platform/ui/Text.h"
#include "text/DatabaseManager.h"

namespace upward {

void UiTextAutoSetup::Start() { SetupLabel(); }

void UiTextAutoSetup::SetupLabel() {
  DatabaseManager* database = DatabaseManager::Instance();
  if (database == nullptr) return;
  // Without a database the return above leaves isFirst set, so a later call can still register.
  if (isFirst) {
    isFirst = false;
    database->labels.emplace_back(this);
  }
  database->LabelTaskOwner()->StartTask(_SetupLabel());
}

Task UiTextAutoSetup::_SetupLabel() {
  if (Text* label = gameObject().GetComponent<Text>()) {
    if (DatabaseManager* database = DatabaseManager::Instance())
      label->SetText(database->GetLabel(gameObject().name()));
  }
  co_await NextPhysicsStep{};
}

}  // namespace upward
