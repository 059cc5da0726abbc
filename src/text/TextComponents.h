#pragma once
// Registers the text subsystem's component types.
namespace upward {
class ComponentRegistry;
void RegisterTextComponents(ComponentRegistry& registry);
}  // namespace upward
