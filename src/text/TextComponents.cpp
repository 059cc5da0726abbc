/*
 * Registers the text database and the label component under their type names, with SetupLabel also
 * offered as a named operation.
 */
#include "text/TextComponents.h"

#include "platform/ComponentRegistry.h"
#include "text/DatabaseManager.h"
#include "text/UiTextAutoSetup.h"

namespace upward {

void RegisterTextComponents(ComponentRegistry& registry) {
  registry.Register<DatabaseManager>("DatabaseManager");
  registry.Register<UiTextAutoSetup>("UiTextAutoSetup")
      .Operation("SetupLabel", &UiTextAutoSetup::SetupLabel);
}

}  // namespace upward
