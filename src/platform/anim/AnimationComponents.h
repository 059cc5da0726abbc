#pragma once
// Registers the animation component types with their scene-configured fields.
namespace upward {
class ComponentRegistry;
// Adds "Animator" (field "controller") to the registry.
void RegisterAnimationComponents(ComponentRegistry& registry);
}  // namespace upward
