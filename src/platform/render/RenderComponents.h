#pragma once
// Registers the drawing, interface and particle component types with their fields.
namespace upward {
class ComponentRegistry;
// Camera, SpriteRenderer, ParticleSystem, and (through RegisterUIComponents) the UI toolkit.
void RegisterRenderComponents(ComponentRegistry& registry);
}  // namespace upward
