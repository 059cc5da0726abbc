#pragma once
// Registers the drawing component types with their fields.
namespace upward {
class ComponentRegistry;
// Camera, SpriteRenderer.
void RegisterRenderComponents(ComponentRegistry& registry);
}  // namespace upward
