#pragma once
// Registers the game controller's and the stage world's component types, fields and operations.
namespace upward {
class ComponentRegistry;
// GameManager, StageController, SkinController, BackgroundController, PlayerController,
// PlayFraming, Rope.
void RegisterWorldComponents(ComponentRegistry& registry);
}  // namespace upward
