#pragma once
// Registers the game core's component types with their fields.
namespace upward {
class ComponentRegistry;
// ScoreSystem, Currency.
void RegisterCoreComponents(ComponentRegistry& registry);
}  // namespace upward
