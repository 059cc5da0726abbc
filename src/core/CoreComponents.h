#pragma once
// Registers the game core's component types with their fields.
namespace upward {
class ComponentRegistry;
// GameManager, ScoreSystem, Currency.
void RegisterCoreComponents(ComponentRegistry& registry);
}  // namespace upward
