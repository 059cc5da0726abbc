#pragma once
// Registers the stage world's component types with their fields and operations.
namespace upward {
class ComponentRegistry;
// StageController, SkinController, BackgroundController, PlayerController, Rope.
void RegisterWorldComponents(ComponentRegistry& registry);
}  // namespace upward
