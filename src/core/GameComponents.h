#pragma once
// Registers every game component type with its fields and operations.
namespace upward {
class ComponentRegistry;
void RegisterGameComponents(ComponentRegistry& registry);
}  // namespace upward
