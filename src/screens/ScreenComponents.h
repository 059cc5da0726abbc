#pragma once
// Registers the screen manager and every screen's component type with their fields and the
// operations their buttons bind by name.
namespace upward {
class ComponentRegistry;
// UIManager, each screen, ScrollSnapping.
void RegisterScreenComponents(ComponentRegistry& registry);
}  // namespace upward
