#pragma once
// Registers the engine layer's own component types (physics, drawing, UI, audio, animation...).
namespace upward {
class ComponentRegistry;
void RegisterPlatformComponents(ComponentRegistry& registry);
}  // namespace upward
