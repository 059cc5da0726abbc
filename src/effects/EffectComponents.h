#pragma once
// Registers the audio, particle and vibration component types with their fields and operations.
namespace upward {
class ComponentRegistry;
// AudioManager, ParticleController, VibrateController.
void RegisterEffectComponents(ComponentRegistry& registry);
}  // namespace upward
