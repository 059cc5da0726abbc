#pragma once
// Registers the contact rules, the moving obstacles, the shooters and their shots with their
// fields and the operations their animations call by name.
namespace upward {
class ComponentRegistry;
void RegisterHazardComponents(ComponentRegistry& registry);
}  // namespace upward
