#pragma once
// Registers the particle component type with its fields and operations.
namespace upward {
class ComponentRegistry;
// ParticleSystem.
void RegisterParticleComponents(ComponentRegistry& registry);
}  // namespace upward
